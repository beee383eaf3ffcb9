/*
 * Builds a column of three blocks, the appearance picker, the theme grid and the sidebar picker,
 * whose state lives in the standard defaults rather than in the card. The pickers' callbacks write
 * a key and count a use; the `changed` signal of the defaults leads through `follow` back to the
 * widgets. The grid has two separate steps: `fillGrid` makes new swatches from the theme list, and
 * `placeSwatches` puts the existing ones into as many columns as the width allows. A resize needs
 * the second step alone, while a new choice of theme needs both.
 */
#include "calendar/settings/LookCard.h"

#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/settings/LookSwatch.h"
#include "calendar/settings/SettingsLine.h"
#include "calendar/settings/SettingsSegments.h"
#include "calendar/settings/SettingsText.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
const QString lookAppearanceKey = QStringLiteral("appearance");

QString lookStored(const QString &key, const char *fallback)
{
    // The fallback is what a key without a stored value counts as. Reads of the same key must pass
    // the same one, or the picker, the explanation and the check for an unchanged value would
    // disagree.
    return Defaults::standard().stringOr(key, QLatin1String(fallback));
}

// A block of the card with 10 above and below.
QWidget *lookPadded(QWidget *inner, int spacing = 0)
{
    // Made without a parent: the holder takes over `inner` through its layout, and the card takes
    // over the holder when it is added to the card's own column.
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(spacing);
    column->addWidget(inner);
    return holder;
}
} // namespace

LookCard::LookCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LookCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_appearance = new SettingsSegments(QStringLiteral("Appearance"),
                                        {{QStringLiteral("system"), QStringLiteral("Automatic")},
                                         {QStringLiteral("light"), QStringLiteral("Light")},
                                         {QStringLiteral("dark"), QStringLiteral("Dark")}},
                                        lookStored(lookAppearanceKey, "system"), [](const QString &value) {
                                            // Picking the value already in force writes nothing
                                            // and counts no use. An absent key counts as "system"
                                            // here, so choosing Automatic on a fresh setup leaves
                                            // the key absent.
                                            if (lookStored(lookAppearanceKey, "system") == value) return;
                                            Defaults::standard().setValue(lookAppearanceKey, value);
                                            Usage::record(Usage::Feature::appearance);
                                        });
    column->addWidget(lookPadded(m_appearance));
    column->addWidget(new SettingsLine);

    m_gridHolder = new QWidget;
    m_grid = new QGridLayout(m_gridHolder);
    m_grid->setContentsMargins(0, 12, 0, 12);
    m_grid->setHorizontalSpacing(gridSpacing);
    m_grid->setVerticalSpacing(gridSpacing);
    column->addWidget(m_gridHolder);
    column->addWidget(new SettingsLine);

    auto *sidebar = new QWidget;
    auto *sidebarColumn = new QVBoxLayout(sidebar);
    sidebarColumn->setContentsMargins(0, 10, 0, 10);
    sidebarColumn->setSpacing(6);
    sidebarColumn->addWidget(
        new SettingsText(QStringLiteral("Sidebar"), Theme::font(Theme::TextStyle::body), &Theme::ink));
    // A local copy, captured by value below, because the callback runs long after the constructor
    // has returned.
    const QString sidebarKey = QLatin1String(TesselTheme::sidebarKey);
    m_sidebar = new SettingsSegments(QStringLiteral("Sidebar"),
                                     {{QStringLiteral("shaded"), QStringLiteral("Shaded")},
                                      {QStringLiteral("dark"), QStringLiteral("Dark")},
                                      {QStringLiteral("flat"), QStringLiteral("Flat")}},
                                     lookStored(sidebarKey, TesselTheme::defaultSidebar),
                                     [sidebarKey](const QString &value) {
                                         if (lookStored(sidebarKey, TesselTheme::defaultSidebar) == value)
                                             return;
                                         Defaults::standard().setValue(sidebarKey, value);
                                         Usage::record(Usage::Feature::skin);
                                     });
    sidebarColumn->addWidget(m_sidebar);
    m_explanation = new SettingsText(sidebarText(lookStored(sidebarKey, TesselTheme::defaultSidebar)),
                                     Theme::font(Theme::TextStyle::footnote), &Theme::muted);
    m_explanation->setObjectName(QStringLiteral("sidebarExplanation"));
    m_explanation->setWordWrap(true);
    sidebarColumn->addWidget(m_explanation);
    column->addWidget(sidebar);

    // The card has not been laid out yet, so this first placement uses a provisional width;
    // `resizeEvent` corrects the columns once the real width is known.
    fillGrid();
    // With `this` as the context object the connection ends with the card, so a later change of a
    // key can't reach a deleted one.
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) { follow(key); });
}

QString LookCard::sidebarText(const QString &value)
{
    if (value == QLatin1String("dark"))
        return QStringLiteral("The sidebar is drawn dark beside a light calendar.");
    if (value == QLatin1String("flat"))
        return QStringLiteral("One tone: the sidebar on the calendar's own background.");
    // Also the answer for a value that is none of the three styles, so the line is never empty.
    return QStringLiteral("A shade apart from the calendar, in the theme's second tone.");
}

void LookCard::follow(const QString &key)
{
    if (key == lookAppearanceKey) {
        m_appearance->setSelected(lookStored(lookAppearanceKey, "system"));
    } else if (key == QLatin1String(TesselTheme::sidebarKey)) {
        const QString value = lookStored(key, TesselTheme::defaultSidebar);
        m_sidebar->setSelected(value);
        m_explanation->setText(sidebarText(value));
    } else if (key == QLatin1String(TesselTheme::key)) {
        fillGrid();
    }
}

// Replaces all swatches instead of updating them, since a swatch gets its chosen mark in its
// constructor. The chosen id is read from the defaults, so a new choice must be stored before this
// is called.
void LookCard::fillGrid()
{
    // Later: a pick redraws from inside the picked swatch's click.
    for (LookSwatch *old : m_swatches) {
        m_grid->removeWidget(old);
        // Deletion waits for the event loop, and until then the old swatch is still a child of the
        // holder; hiding it keeps it from showing among the new ones.
        old->hide();
        old->deleteLater();
    }
    m_swatches.clear();
    const QString chosen = lookStored(QLatin1String(TesselTheme::key), TesselTheme::defaultId);
    for (const TesselTheme &theme : TesselTheme::all()) {
        auto *swatch = new LookSwatch(theme, theme.id == chosen, m_gridHolder);
        // The click handler outlives this loop, so it captures its own copy of the id and not the
        // loop's reference.
        const QString id = theme.id;
        connect(swatch, &QAbstractButton::clicked, this, [this, id] { pickTheme(id); });
        m_swatches.append(swatch);
    }
    // The column count is at least 1, so 0 can't match it: this makes `placeSwatches` lay out the
    // new swatches even when the width is unchanged.
    m_columns = 0;
    placeSwatches();
}

void LookCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSwatches();
}

void LookCard::placeSwatches()
{
    // n columns need n widths and n - 1 gaps, so one gap is added to the width before dividing. At
    // 630 wide, 640 / 160 gives 4 columns (600 plus 30 of gaps); at 629 it gives 3. A very narrow
    // card still gets one.
    const int columns = qMax(1, (width() + gridSpacing) / (LookSwatch::minimumWidth + gridSpacing));
    if (columns == m_columns) return;
    m_columns = columns;
    for (LookSwatch *swatch : m_swatches)
        m_grid->removeWidget(swatch);
    // Fills row by row in theme order: with 3 columns, index 4 lands in row 1, column 1.
    for (int i = 0; i < m_swatches.size(); ++i)
        m_grid->addWidget(m_swatches.at(i), i / columns, i % columns);
    // A grid layout keeps its column count after its items are gone. Going from 4 columns to 2,
    // the columns 2 and 3 must get stretch 0, or they would still take their share of the width.
    for (int c = 0; c < qMax(columns, m_grid->columnCount()); ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void LookCard::pickTheme(const QString &id)
{
    // Stored first, because `fillGrid` below reads the chosen id back from the defaults.
    Defaults::standard().setValue(QLatin1String(TesselTheme::key), id);
    TesselTheme::activate(id);
    Usage::record(Usage::Feature::skin);
    // The same id again changes no key: redraw the marks here.
    fillGrid();
}

} // namespace tessel::calendar
