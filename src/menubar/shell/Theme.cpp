/*
 * Supplies the fixed alert colours, reads colours from text and gives the display font. Each
 * palette colour is a function-local static made by hex24() on first use, and hex() ends in the
 * same function. display() registers the font before using it, and the two share the family name
 * kept in themeDisplayFamily().
 */
#include "menubar/shell/Theme.h"

#include "platform/Platform.h"

#include <QFontDatabase>

#include <cctype>

namespace tessel::menubar {

namespace {
QString &themeDisplayFamily()
{
    static QString family;
    return family;
}
} // namespace

QColor hex24(quint32 rgb, qreal alpha)
{
    QColor c = Platform::rgb(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

const QColor &Theme::Alert::groundTop()
{
    static const QColor c = hex24(0x241F17);
    return c;
}
const QColor &Theme::Alert::ground()
{
    static const QColor c = hex24(0x121110);
    return c;
}
const QColor &Theme::Alert::ink()
{
    static const QColor c = hex24(0xF4EFE6);
    return c;
}
const QColor &Theme::Alert::ink2()
{
    static const QColor c = hex24(0xC9C2B4);
    return c;
}
const QColor &Theme::Alert::gold()
{
    static const QColor c = hex24(0xC9A468);
    return c;
}
const QColor &Theme::Alert::goldHover()
{
    static const QColor c = hex24(0xD8B77B);
    return c;
}
const QColor &Theme::Alert::onGold()
{
    static const QColor c = hex24(0x141005);
    return c;
}
const QColor &Theme::Alert::keys()
{
    static const QColor c = hex24(0xB9B1A2);
    return c;
}

QColor Theme::hex(const QString &text, const QColor &fallback)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u'#' || text[from] == u' '))
        ++from;
    while (to > from && (text[to - 1] == u'#' || text[to - 1] == u' '))
        --to;
    QString digits = text.mid(from, to - from);
    // Each digit of the short form is doubled: "#1A2" is trimmed to "1A2" and becomes "11AA22".
    if (digits.size() == 3) digits = QString(2, digits[0]) + QString(2, digits[1]) + QString(2, digits[2]);
    if (digits.size() != 6) return fallback;
    for (QChar c : digits) {
        // Characters from 128 up become 0 and fail; cut to a byte, U+0141 would turn into 0x41,
        // the letter A, and pass.
        if (!std::isxdigit(static_cast<unsigned char>(c.unicode() < 128 ? c.unicode() : 0))) return fallback;
    }
    const uint value = digits.toUInt(nullptr, 16);
    return hex24(value);
}

void Theme::registerFonts()
{
    static bool done = false;
    if (done) return;
    // Set before loading, so a failed load is not tried again and the "serif" family stays.
    done = true;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/EBGaramond12-Regular.otf"));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    themeDisplayFamily() = families.isEmpty() ? QStringLiteral("serif") : families.first();
}

QFont Theme::display(qreal size)
{
    registerFonts();
    QFont font(themeDisplayFamily());
    // QFont needs a pixel size above zero: 0.3 rounds to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

} // namespace tessel::menubar
