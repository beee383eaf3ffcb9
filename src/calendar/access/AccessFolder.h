#pragma once

#include "calendar/access/AccessCard.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessel::calendar {

// Where the calendar folder is, on a card of an access screen: a caption, the folder's path in a
// read-only field (the mouse and the keyboard select and copy it; a path longer than the card scrolls
// in it) and a Copy button that puts the whole path on the clipboard. Made by the access screen; main
// thread.
class AccessFolder : public AccessCard
{
    Q_OBJECT
public:
    static constexpr const char *caption = "Calendar folder";
    static constexpr const char *copyTitle = "Copy";
    static constexpr const char *copiedTitle = "Copied";
    static constexpr int padding = 16;
    static constexpr int copiedMs = 2000; // how long the button says the path was copied

    explicit AccessFolder(const QString &path, QWidget *parent = nullptr);

    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] QLineEdit *pathField() const { return m_pathField; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }

protected:
    void applyColors() override;

private:
    void copyPath();

    QString m_path;
    QLabel *m_caption = nullptr;
    QLineEdit *m_pathField = nullptr;
    QPushButton *m_copy = nullptr;
};

} // namespace tessel::calendar
