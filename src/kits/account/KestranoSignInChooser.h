#pragma once

#include "kits/account/KestranoAuthorization.h"
#include "kits/account/KestranoSignInMethod.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tessel {

class KestranoSignInRow;

// A ready-made view of the sign-in methods for a host's window or sheet: one large row per method,
// the one used last first with a "Last time" badge, a failure sentence when a sign-in fails, and a
// line for people without an account. A row starts the passkey sign-in (falling back to the browser)
// or the browser sign-in hinted to its method; while one runs every row is off. The host learns the
// outcome through `onResult`: the token (signed in and stored), a sentence, or neither (cancelled).
// Made, shown and dropped by its host on the main thread; an answer that arrives after the view is
// gone still stores the method and reaches `onResult`.
class KestranoSignInChooser : public QWidget
{
    Q_OBJECT
public:
    // True when the host has handled the method itself: the chooser then starts nothing.
    using Perform = std::function<bool(KestranoSignInMethod)>;
    using OnResult = KestranoAuthorization::Completion;

    inline static const QString newHereLine =
        QStringLiteral("New here? Google, Apple or an emailed link sets up your account in one step.");
    static constexpr int rowSpacing = 10;

    KestranoSignInChooser(const QList<KestranoSignInMethod> &available, const QColor &accent, Perform perform,
                          OnResult onResult, QWidget *parent = nullptr);
    // Every method offered.
    KestranoSignInChooser(const QColor &accent, Perform perform, OnResult onResult,
                          QWidget *parent = nullptr);

    // The method whose sign-in runs, if any.
    [[nodiscard]] std::optional<KestranoSignInMethod> busy() const { return m_busy; }
    // The last failure sentence; cleared by the next row chosen.
    [[nodiscard]] std::optional<QString> failure() const { return m_failure; }
    // The methods in the order shown.
    [[nodiscard]] QList<KestranoSignInMethod> shownMethods() const;
    [[nodiscard]] KestranoSignInRow *row(KestranoSignInMethod method) const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void start(KestranoSignInMethod method);
    // Puts the rows in the order of the methods offered and the last one used, read afresh.
    void refreshRows();
    void setBusy(std::optional<KestranoSignInMethod> method);
    void setFailure(std::optional<QString> sentence);
    void refreshColours();

    QList<KestranoSignInMethod> m_available;
    QColor m_accent;
    Perform m_perform;
    OnResult m_onResult;
    std::optional<KestranoSignInMethod> m_busy;
    std::optional<QString> m_failure;
    bool m_refocus = false;
    QList<KestranoSignInRow *> m_rows;
    QVBoxLayout *m_rowBox = nullptr;
    QLabel *m_failureLabel = nullptr;
    QLabel *m_newHereLabel = nullptr;
};

} // namespace tessel
