/*
 * Lets a test run the failure records against a temporary file and two local servers, and inspect
 * each stage. State goes in through useState or writeStore, upload() sends it and waits, and
 * uploads(), bundles() and uploadBody() show what the servers received. The settings involved are
 * process-wide, so a RecordsWorld must outlive the work it observes, and its destructor puts them
 * back.
 */
#pragma once

#include "kits/feedback/FailureRecords.h"
#include "kits/feedback/Feedback.h"
#include "platform/Clock.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

namespace tessel::test {

using namespace std::chrono_literals;

// The failure records in a fresh home, their file under it, pointed at two fake services (the account
// service and the feedback service), signed in with the token "tok-123", version 1.4 build 210. The
// timers wait an hour unless a test shortens them; log lines are kept. Everything goes back to a fresh
// process's settings (records in memory only) when it ends.
class RecordsWorld
{
public:
    RecordsWorld()
    {
        qputenv("TESSEL_HUB_URL", hub.baseUrl().toUtf8());
        qputenv("TESSEL_FEEDBACK_URL", feedback.baseUrl().toUtf8());
        // storePath() builds on `home`, which is ready by now because members are constructed
        // before this body.
        FailureRecords::setStoreURL(QUrl::fromLocalFile(storePath()));
        FailureRecords::setDebounce(1h);
        FailureRecords::setStartDelay(1h);
        FailureRecords::setUploaderWait(20s);
        FailureRecords::setTokenWait(20s);
        FeedbackConfiguration::recordsEnabled = true;
        FeedbackConfiguration::tracksSuccess = false;
        // The handlers below capture these shared pointers rather than `this`, so a handler still
        // held after the world is gone touches live memory.
        const auto token = m_token;
        const auto lines = m_lines;
        Feedback::configure([token, lines](FeedbackConfiguration &configuration) {
            configuration = FeedbackConfiguration::initial();
            configuration.appKey = QStringLiteral("tesselcalendar");
            configuration.version = QStringLiteral("1.4");
            configuration.build = QStringLiteral("210");
            configuration.accountToken = [token](FeedbackConfiguration::TextCompletion done) {
                // The token is read at each request, so setToken takes effect without configuring
                // again. The answer is given at once, inside the call.
                done(*token);
            };
            configuration.logHandler = [lines](const QString &line) {
                // The lock, also taken by logLines(), allows lines to be logged from another
                // thread than the test's.
                QMutexLocker lock(&lines->mutex);
                lines->list.append(line);
            };
        });
        // Comes after the store path and the configuration, so the records start over under this
        // world's settings and not those of an earlier test.
        FailureRecords::resetForTests();
        hub.on("POST", QStringLiteral("/api/app/struggle"), FakeReply::json("{}", 200));
    }
    ~RecordsWorld()
    {
        // The records are reset first, while the store path, the servers and the home are still
        // valid; only then do the settings change under them.
        FailureRecords::resetForTests();
        FailureRecords::setStoreURL(std::nullopt);
        FailureRecords::setDebounce(45s);
        FailureRecords::setStartDelay(5s);
        FailureRecords::setUploaderWait(20s);
        FailureRecords::setTokenWait(20s);
        FeedbackConfiguration::recordsEnabled = true;
        FeedbackConfiguration::tracksSuccess = false;
        Feedback::configure(
            [](FeedbackConfiguration &configuration) { configuration = FeedbackConfiguration::initial(); });
        qunsetenv("TESSEL_HUB_URL");
        qunsetenv("TESSEL_FEEDBACK_URL");
    }
    RecordsWorld(const RecordsWorld &) = delete;
    RecordsWorld &operator=(const RecordsWorld &) = delete;

    [[nodiscard]] QString storePath() const
    {
        return home.path() + QStringLiteral("/hub/FeedbackHub/records.json");
    }
    // A file that cannot be opened and an empty file both give empty bytes.
    [[nodiscard]] QByteArray storeBytes() const
    {
        QFile file(storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeStore(const QByteArray &bytes) const
    {
        // Opening a file for writing does not create its folders, and a fresh home may not have
        // them yet.
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Puts a state in the file and makes the records read it afresh.
    void useState(const FailureRecords::State &state) const
    {
        // The file must be written before the reset; the other way round, the records could load
        // the old content.
        writeStore(state.toJson());
        FailureRecords::resetForTests();
    }

    // Changes the value that the configured handler shares. An empty optional makes the handler
    // answer with no token.
    void setToken(const std::optional<QString> &token) { *m_token = token; }
    [[nodiscard]] QStringList logLines() const
    {
        QMutexLocker lock(&m_lines->mutex);
        return m_lines->list;
    }

    // Runs one upload and waits for its answer; none when it never came.
    std::optional<bool> upload(const QDateTime &now = Clock::now())
    {
        // -1 means no answer yet, 0 refused and 1 accepted. The flag is shared with the callback
        // so that an answer after the timeout still has somewhere to go, and atomic so that it may
        // come from another thread.
        auto result = std::make_shared<std::atomic<int>>(-1);
        FailureRecords::uploadNow(now, [result](bool accepted) { *result = accepted ? 1 : 0; });
        if (!QTest::qWaitFor([&] { return *result >= 0; }, tessel::test::mustComeMs)) return std::nullopt;
        return *result == 1;
    }

    [[nodiscard]] QList<RecordedRequest> uploads() const
    {
        return hub.requestsTo(QStringLiteral("/api/app/struggle"));
    }
    [[nodiscard]] QList<RecordedRequest> bundles() const
    {
        return feedback.requestsTo(QStringLiteral("/diagnostics"));
    }
    [[nodiscard]] QJsonObject uploadBody(int index) const
    {
        // An index past the last upload gives an empty object, because value() returns a default
        // request instead of failing.
        return QJsonDocument::fromJson(uploads().value(index).body).object();
    }

    TempHome home;
    FakeServer hub;
    FakeServer feedback;

private:
    struct Lines
    {
        QMutex mutex;
        QStringList list;
    };
    // Initialised before the constructor body runs, which copies this pointer and m_lines into the
    // handlers.
    std::shared_ptr<std::optional<QString>> m_token =
        std::make_shared<std::optional<QString>>(QStringLiteral("tok-123"));
    std::shared_ptr<Lines> m_lines = std::make_shared<Lines>();
};

// Entries made here differ only in code, count and feature; the time and kind are fixed, so tests
// can compare them exactly. The values are passed by position and must follow the order Entry
// expects.
inline FailureRecords::Entry recordsEntry(const QString &code, int count = 1,
                                          const QString &feature = QStringLiteral("save"))
{
    return FailureRecords::Entry{QStringLiteral("2026-03-08T09:00:00Z"),
                                 QStringLiteral("action_failed"),
                                 feature,
                                 std::nullopt,
                                 count,
                                 code};
}

} // namespace tessel::test
