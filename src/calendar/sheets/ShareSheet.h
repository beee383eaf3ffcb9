#pragma once

#include <QColor>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

class SheetButton;
class ThemeLabel;

// Shows a short text about one event (its first line the headline) and three ways to pass it on:
// copy the text, copy the web link that ends it (only "https" and "http" as written), and send it,
// with the event's calendar file attached when there is one, through the desktop's mail composer
// (`xdg-email`; without it on PATH the Send tile is disabled). A copy reports true and closes the
// sheet 0.9 s later; Send reports true and leaves it open; Close (or Escape, Ctrl+W) reports false
// and closes it at once.
//
// Content of the window's `SheetHost`, exactly 400 wide; the presenter closes it on
// `dismissRequested`. The delayed close goes through the shell's delay seam. Main thread.
class ShareSheet : public QWidget
{
    Q_OBJECT
public:
    enum class Copied { none, text, link };
    static constexpr int sheetWidth = 400;
    static constexpr int closeDelayMs = 900;
    static constexpr const char *footnoteText =
        "Send attaches a calendar file, so they add the event in one click.";
    static constexpr const char *composer = "xdg-email";

    ShareSheet(const QString &text, const std::optional<QString> &file = std::nullopt,
               const std::optional<QColor> &tint = std::nullopt, std::function<void(bool)> onDone = {},
               QWidget *parent = nullptr);

    // The text's lines, empty ones dropped.
    [[nodiscard]] static QStringList lines(const QString &text);
    // The last line when it is a web link ("https" or "http" exactly as written); none otherwise.
    [[nodiscard]] static std::optional<QUrl> link(const QStringList &lines);
    // Whether the mail composer is on PATH.
    [[nodiscard]] static bool canSend();

    [[nodiscard]] Copied copied() const { return m_copied; }
    [[nodiscard]] std::optional<QUrl> shownLink() const { return m_link; }
    [[nodiscard]] SheetButton *copyTextTile() const { return m_copyText; }
    [[nodiscard]] SheetButton *copyLinkTile() const { return m_copyLink; }
    [[nodiscard]] SheetButton *sendTile() const { return m_send; }
    [[nodiscard]] SheetButton *closeButton() const { return m_close; }
    [[nodiscard]] ThemeLabel *footnote() const { return m_footnote; }
    [[nodiscard]] QStringList shownLines() const;

    void copyText();
    void copyLink();
    void send();
    // The close button (and Escape, Ctrl+W): reports false, then asks to be closed.
    void dismiss();

    QSize sizeHint() const override;

signals:
    void dismissRequested();

private:
    void copy(const QString &value, Copied kind);

    QString m_text;
    std::optional<QString> m_file;
    std::optional<QColor> m_tint;
    std::function<void(bool)> m_onDone;
    std::optional<QUrl> m_link;
    Copied m_copied = Copied::none;
    QList<ThemeLabel *> m_lineLabels;
    SheetButton *m_copyText = nullptr;
    SheetButton *m_copyLink = nullptr;
    SheetButton *m_send = nullptr;
    SheetButton *m_close = nullptr;
    ThemeLabel *m_footnote = nullptr;
};

} // namespace tessel::calendar
