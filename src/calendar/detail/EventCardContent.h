#pragma once

#include "calendar/assistant/AddressSuggestion.h"
#include "calendar/model/CardCopy.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QAbstractButton;
class QBoxLayout;
class QVBoxLayout;

namespace tessel::calendar {

class CardHeader;
class EventDetailModel;
class ZonesCard;

// The content of an event card, full or compact as its model says: the header, the action row with
// the More menu, the copies on other calendars, the place and facts, links, time zones, guests,
// origin and notes, each block only when it has something to show. Built once from the model; the
// detail view builds a new one when the model changes. Main thread.
class EventCardContent : public QWidget
{
    Q_OBJECT
public:
    // What the content asks of the view that holds it.
    struct Host
    {
        std::function<QWidget *(QWidget *parent)> moreMenu; // the More menu, placed in the action row
        std::function<void(const CardCopy &)> openCopy;
        std::function<void()> hideZones;
        std::function<void(const QString &)> addZone;
        std::function<void(const QString &)> removeZone;
        // The place's map, moved into `parent` for the place text shown; hidden until it finds one.
        std::function<QWidget *(QWidget *parent, const QString &place)> placeMap;
        // The found-address row's "Use this address" and "Undo".
        std::function<void(const AddressSuggest::Suggestion &)> useAddress;
        std::function<void()> undoAddress;
    };

    static constexpr int fullMaxWidth = 560;
    static constexpr const char *originHeading = "How this got here";
    static constexpr const char *notesHeading = "Notes";

    EventCardContent(EventDetailModel &model, const Host &host, QWidget *parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

    [[nodiscard]] CardHeader *header() const { return m_header; }
    // The action buttons in order (the compact lead first), without the More menu.
    [[nodiscard]] const QList<QAbstractButton *> &actions() const { return m_actions; }
    // The headings and labels of the blocks shown ("Notes", "How this got here", "Guests" ...).
    [[nodiscard]] QStringList headings() const;
    // The fact rows: "label|value" on the compact card, the row text on the full one.
    [[nodiscard]] QStringList factTexts() const { return m_factTexts; }
    [[nodiscard]] QLabel *notesLabel() const { return m_notes; }
    [[nodiscard]] QAbstractButton *notesToggle() const { return m_notesToggle; }
    [[nodiscard]] QAbstractButton *guestsToggle() const { return m_guestsToggle; }
    // The names of the guest rows shown.
    [[nodiscard]] QStringList guestNames() const { return m_guestNames; }
    [[nodiscard]] ZonesCard *zones() const { return m_zones; }
    // The clickable values of the compact fact grid by label, and the full card's rows by text.
    [[nodiscard]] QAbstractButton *linkRow(const QString &text) const;
    [[nodiscard]] QLabel *factValue(const QString &label) const;

private:
    void buildFull();
    void buildCompact();
    void addActionsFull();
    void addActionsCompact();
    void addCopies(int radius, int pad);
    void addDetailsFull();
    void addFactsCompact();
    void addZones();
    void addGuestsFull();
    void addGuestsCompact();
    void addOrigin();
    void addNotes();
    void addRule();
    QLabel *addHeading(const QString &text, bool compact);
    void addPlaceExtras(QBoxLayout *into, const QString &place);

    EventDetailModel &m_model;
    Host m_host;
    QVBoxLayout *m_column;
    CardHeader *m_header = nullptr;
    QList<QAbstractButton *> m_actions;
    QList<QLabel *> m_headings;
    QStringList m_factTexts;
    QLabel *m_notes = nullptr;
    QAbstractButton *m_notesToggle = nullptr;
    QAbstractButton *m_guestsToggle = nullptr;
    QStringList m_guestNames;
    ZonesCard *m_zones = nullptr;
    QList<QAbstractButton *> m_rows;
    QList<QLabel *> m_factValues;
};

} // namespace tessel::calendar
