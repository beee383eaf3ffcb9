#pragma once

#include "kits/ai/NimbrelAIJSON.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tessel {

// How an answer type is read from one JSON value. A type of the caller's own provides
// `static std::optional<T> fromJson(const QJsonValue &)`, which takes its declared keys exactly and
// ignores others; plain texts, numbers, whole numbers, booleans and free-form JSON read as themselves.
template <class T> struct NimbrelAIAnswerReader
{
    static std::optional<T> read(const QJsonValue &value) { return T::fromJson(value); }
};

template <> struct NimbrelAIAnswerReader<QString>
{
    static std::optional<QString> read(const QJsonValue &value)
    {
        if (!value.isString()) return std::nullopt;
        return value.toString();
    }
};

template <> struct NimbrelAIAnswerReader<double>
{
    static std::optional<double> read(const QJsonValue &value)
    {
        if (!value.isDouble()) return std::nullopt;
        return value.toDouble();
    }
};

template <> struct NimbrelAIAnswerReader<qint64>
{
    // A fraction or a number beyond 64 bits is not a whole number.
    static std::optional<qint64> read(const QJsonValue &value)
    {
        if (!value.isDouble() || value.toInteger(0) != value.toInteger(1)) return std::nullopt;
        return value.toInteger(0);
    }
};

template <> struct NimbrelAIAnswerReader<bool>
{
    static std::optional<bool> read(const QJsonValue &value)
    {
        if (!value.isBool()) return std::nullopt;
        return value.toBool();
    }
};

template <> struct NimbrelAIAnswerReader<NimbrelAIJSON>
{
    static std::optional<NimbrelAIJSON> read(const QJsonValue &value) { return NimbrelAIJSON::read(value); }
};

} // namespace tessel
