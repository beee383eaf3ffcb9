#include "calendar/store/IcsDuration.h"

#include <QByteArrayView>

#include <cctype>
#include <optional>

namespace tessel::calendar::IcsDuration {

namespace {

// The most digits a number of libical's reads right.
constexpr int durationSafeDigits = 9;
// Past any number that counts: 10^15 seconds are some thirty million years.
constexpr qint64 durationCap = 1'000'000'000'000'000;
// More days than lie between the first day a file can name and the last (years 0000 to 9999).
constexpr qint64 durationPastEveryDay = 3'700'000;
// What libical is handed for a length past every day: longer still, each number in nine digits.
constexpr const char *durationPastEveryDayText = "P999999999W";

struct DurationRead
{
    bool negative = false;
    qint64 days = 0; // nominal: weeks and days
    qint64 secs = 0; // exact: hours, minutes and seconds
    bool longNumber = false;
};

qint64 durationCapped(qint64 n)
{
    return std::min(n, durationCap);
}

// The value as RFC 5545 writes it (each part at most once, in any order libical takes); none when it
// is no duration.
std::optional<DurationRead> durationRead(QByteArrayView v)
{
    DurationRead out;
    qsizetype at = 0;
    if (at < v.size() && (v[at] == '+' || v[at] == '-')) out.negative = v[at++] == '-';
    if (at >= v.size() || std::toupper(static_cast<unsigned char>(v[at++])) != 'P') return std::nullopt;
    bool inTime = false;
    bool any = false;
    while (at < v.size()) {
        const char c = char(std::toupper(static_cast<unsigned char>(v[at])));
        if (c == 'T' && !inTime) {
            inTime = true;
            ++at;
            continue;
        }
        qint64 n = 0;
        int digits = 0;
        for (; at < v.size() && std::isdigit(static_cast<unsigned char>(v[at])); ++at, ++digits)
            n = durationCapped(n * 10 + (v[at] - '0'));
        if (digits == 0 || at >= v.size()) return std::nullopt;
        out.longNumber |= digits > durationSafeDigits;
        const char unit = char(std::toupper(static_cast<unsigned char>(v[at++])));
        if (!inTime && unit == 'W')
            out.days = durationCapped(out.days + n * 7);
        else if (!inTime && unit == 'D')
            out.days = durationCapped(out.days + n);
        else if (inTime && unit == 'H')
            out.secs = durationCapped(out.secs + durationCapped(n * 3600));
        else if (inTime && unit == 'M')
            out.secs = durationCapped(out.secs + durationCapped(n * 60));
        else if (inTime && unit == 'S')
            out.secs = durationCapped(out.secs + n);
        else
            return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    return out;
}

// The same length in numbers libical holds.
std::string durationText(const DurationRead &d)
{
    const std::string sign = d.negative ? "-" : "";
    if (d.days + d.secs / 86400 > durationPastEveryDay) return sign + durationPastEveryDayText;
    std::string out = sign + 'P';
    if (d.days > 0) out += std::to_string(d.days) + 'D';
    if (d.secs > 0 || d.days == 0) {
        out += 'T';
        if (d.secs >= 3600) out += std::to_string(d.secs / 3600) + 'H';
        if (d.secs % 3600 >= 60) out += std::to_string(d.secs / 60 % 60) + 'M';
        if (d.secs % 60 != 0 || d.secs == 0) out += std::to_string(d.secs % 60) + 'S';
    }
    return out;
}

// Where the value of a content line starts: past the first colon outside a quoted parameter value.
std::optional<size_t> durationValueAt(const std::string &line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i + 1;
    }
    return std::nullopt;
}

bool durationLine(const char *data, qsizetype size)
{
    constexpr qsizetype n = 8;
    return size > n && qstrnicmp(data, "DURATION", n) == 0 && (data[n] == ':' || data[n] == ';');
}

} // namespace

bool holdExactly(std::string &line)
{
    if (!durationLine(line.data(), qsizetype(line.size()))) return false;
    const std::optional<size_t> at = durationValueAt(line);
    if (!at) return false;
    const std::optional<DurationRead> d =
        durationRead(QByteArrayView(line.data() + *at, qsizetype(line.size() - *at)));
    if (!d || !d->longNumber) return false;
    line = line.substr(0, *at) + durationText(*d);
    return true;
}

QByteArray heldExactly(const QByteArray &text)
{
    QByteArray out;
    qsizetype copied = 0;
    const char *data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size;) {
        // The content line from `at`: up to a line break that no space or tab continues.
        qsizetype next = at;
        for (;;) {
            const qsizetype newline = text.indexOf('\n', next);
            next = newline < 0 ? size : newline + 1;
            if (next >= size || (data[next] != ' ' && data[next] != '\t')) break;
        }
        if (durationLine(data + at, next - at)) {
            std::string line;
            for (qsizetype i = at; i < next; ++i) {
                if (data[i] == '\r' || data[i] == '\n') continue;
                if ((data[i] == ' ' || data[i] == '\t') && i > at && data[i - 1] == '\n') continue;
                line += data[i];
            }
            if (holdExactly(line)) {
                out += QByteArrayView(data + copied, at - copied);
                out += QByteArrayView(line.data(), qsizetype(line.size()));
                out += "\r\n";
                copied = next;
            }
        }
        at = next;
    }
    if (copied == 0) return text;
    out += QByteArrayView(data + copied, size - copied);
    return out;
}

} // namespace tessel::calendar::IcsDuration
