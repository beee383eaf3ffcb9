/*
 * Stacks a title, a sentence and an optional button under a painted magnifying glass. show() fills
 * in the sentence and remembers the suggested scope; a click on the button hands that remembered
 * scope to the callback. The button is built once with its look and starts hidden, and later calls
 * change only its text and visibility.
 */
#include "calendar/shell/SearchNoResults.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ChromeText.h"
#include "platform/TextCut.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int noResultsSymbol = 30;
constexpr int noResultsTop = 48;
} // namespace

SearchNoResults::SearchNoResults(std::function<void(SearchScope)> onSuggest, QWidget *parent)
    : QWidget(parent), m_onSuggest(std::move(onSuggest))
{
    auto *column = new QVBoxLayout(this);
    // Leaves room for the painted glass, which the layout knows nothing of: 48 + 30 + 10 = 88
    // above the title.
    column->setContentsMargins(32, noResultsTop + noResultsSymbol + 10, 32, 0);
    column->setSpacing(10);
    m_title = new ChromeText(QStringLiteral("No Results"),
                             Theme::font(Theme::TextStyle::title3, QFont::DemiBold), Theme::ink(), this);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    m_sentence = new ChromeText(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::muted(), this);
    m_sentence->setWrap(true);
    m_sentence->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_sentence);
    ChromeButton::Face face;
    face.font = Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
    face.ink = Theme::onAccent();
    face.shape = ChromeButton::Shape::capsule;
    face.fill = Theme::accent();
    face.padding = 18;
    face.minimum = QSize(0, 44);
    m_suggest = new ChromeButton(face, this);
    connect(m_suggest, &QAbstractButton::clicked, this, [this] {
        // The scope is read at click time, so this one connection serves each later suggestion.
        if (m_suggestion && m_onSuggest) m_onSuggest(*m_suggestion);
    });
    column->addSpacing(6);
    column->addWidget(m_suggest, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_suggest->hide();
}

// Scope noun and query are filled in by one arg() call, so a query that itself holds %1 or %2
// stays as typed.
void SearchNoResults::show(SearchScope scope, const QString &query, std::optional<SearchScope> suggestion,
                           int suggestionCount)
{
    // Spaces and tabs go from both ends; line breaks stay.
    m_sentence->setText(QStringLiteral("Nothing in %1 matches \u201C%2\u201D.")
                            .arg(scope.noun(), TextCut::trimSpaces(query)));
    m_suggestion = suggestion;
    if (suggestion) {
        // Starting from the current face keeps its font, colours and shape. A count of 1 reads "1
        // match", 3 reads "3 matches".
        ChromeButton::Face face = m_suggest->face();
        face.text = QStringLiteral("Search %1: %2 %3")
                        .arg(suggestion->label())
                        .arg(suggestionCount)
                        .arg(suggestionCount == 1 ? QStringLiteral("match") : QStringLiteral("matches"));
        m_suggest->setFace(face);
        m_suggest->setAccessibleName(face.text);
    }
    // Without a suggestion the face keeps its former text, but the button is hidden.
    m_suggest->setVisible(suggestion.has_value());
}

QString SearchNoResults::sentence() const
{
    return m_sentence->text();
}

void SearchNoResults::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SymbolImage::draw(painter, QStringLiteral("magnifyingglass"),
                      QRectF(0, noResultsTop, width(), noResultsSymbol), noResultsSymbol,
                      ChromePaint::color(Theme::muted(), this));
}

} // namespace tessel::calendar
