#pragma once

#include "calendar/entry/EventTemplate.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace tessel::calendar {

// The lower half of the new-event sheet: the saved drafts ("Drafts") and the saved templates
// ("Templates"), each a capitalised heading over a card of rows with dividers between them. A draft
// row restores its text or deletes it; a template row applies the template, and its context menu
// deletes it. Each section is absent while its list is empty. It holds no lists of its own beyond
// what it shows; the sheet owns the state and answers the signals. Main thread.
class NewEventLists : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *draftsTitle = "Drafts";
    static constexpr const char *templatesTitle = "Templates";
    static constexpr const char *deleteDraftLead = "Delete draft: ";
    static constexpr const char *deleteTemplateTitle = "Delete Template";

    explicit NewEventLists(QWidget *parent = nullptr);

    void setLists(const QStringList &drafts, const QList<EventTemplate> &templates, const QDateTime &day);

    // A template's second line on `day`: "All day" or its time span, then its place, joined by " · ".
    [[nodiscard]] static QString templateLine(const EventTemplate &t, const QDateTime &day);

    [[nodiscard]] QList<QAbstractButton *> draftButtons() const { return m_draftButtons; }
    [[nodiscard]] QList<QAbstractButton *> draftDeleteButtons() const { return m_draftDeletes; }
    [[nodiscard]] QList<QAbstractButton *> templateButtons() const { return m_templateButtons; }
    [[nodiscard]] bool draftsShown() const { return m_drafts && !m_drafts->isHidden(); }
    [[nodiscard]] bool templatesShown() const { return m_templates && !m_templates->isHidden(); }

signals:
    void restoreDraft(const QString &draft);
    void deleteDraft(const QString &draft);
    void applyTemplate(int index);
    void deleteTemplate(int index);

private:
    [[nodiscard]] QWidget *section(const QString &title, QVBoxLayout **rows);

    QVBoxLayout *m_column = nullptr;
    QWidget *m_drafts = nullptr;
    QWidget *m_templates = nullptr;
    QList<QAbstractButton *> m_draftButtons;
    QList<QAbstractButton *> m_draftDeletes;
    QList<QAbstractButton *> m_templateButtons;
};

} // namespace tessel::calendar
