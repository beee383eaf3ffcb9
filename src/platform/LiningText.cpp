/*
 * Shapes one line of text in the constructor with the font's "lnum" feature and keeps the result
 * as a positioned glyph run that the draw methods paint. When HarfBuzz is not built in, the font
 * is invalid, the text is empty or the feature is missing, the object stays unshaped, and drawing
 * falls back to Qt's own text layout.
 */
#include "platform/LiningText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>

#ifdef TESSEL_HAVE_HARFBUZZ
#include <hb-ot.h>
#include <hb.h>
#endif

namespace tessel {

namespace {
#ifdef TESSEL_HAVE_HARFBUZZ
// HarfBuzz reads the font's tables straight from Qt's raw font.
hb_blob_t *liningTable(hb_face_t *, hb_tag_t tag, void *data)
{
    const auto *raw = static_cast<const QRawFont *>(data);
    const char name[4] = {char((tag >> 24) & 0xff), char((tag >> 16) & 0xff), char((tag >> 8) & 0xff),
                          char(tag & 0xff)};
    // The blob only points at these bytes, so they live on the heap until HarfBuzz destroys the
    // blob and calls the deleter.
    auto *bytes = new QByteArray(raw->fontTable(name));
    if (bytes->isEmpty()) {
        delete bytes;
        return hb_blob_get_empty();
    }
    return hb_blob_create(bytes->constData(), uint(bytes->size()), HB_MEMORY_MODE_READONLY, bytes,
                          [](void *owned) { delete static_cast<QByteArray *>(owned); });
}

bool liningHasFeature(hb_face_t *face, hb_tag_t feature)
{
    // With no buffer given, this call only returns the total, which sizes the list for the second
    // call.
    unsigned count = hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, nullptr, nullptr);
    QList<hb_tag_t> tags(qsizetype(count), 0);
    hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, &count, tags.data());
    return tags.contains(feature);
}
#endif
} // namespace

LiningText::LiningText(const QString &text, const QFont &font) : m_text(text), m_font(font)
{
    // This plain width stands for every early return below; shaping replaces it.
    m_width = QFontMetricsF(font).horizontalAdvance(text);
#ifdef TESSEL_HAVE_HARFBUZZ
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || text.isEmpty()) return;
    // The face asks for tables on demand, so it owns a copy of the raw font and frees it when
    // destroyed.
    hb_face_t *face = hb_face_create_for_tables(liningTable, new QRawFont(raw),
                                                [](void *owned) { delete static_cast<QRawFont *>(owned); });
    const hb_tag_t lnum = HB_TAG('l', 'n', 'u', 'm');
    if (!liningHasFeature(face, lnum)) {
        hb_face_destroy(face);
        return;
    }
    const int units = int(raw.unitsPerEm());
    hb_face_set_upem(face, uint(units));
    hb_font_t *hbFont = hb_font_create(face);
    // At this scale positions come back in font units. With 2048 units per em at 32 pixels, an
    // advance of 1024 becomes 1024 * 32 / 2048 = 16 pixels below.
    hb_font_set_scale(hbFont, units, units);
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    const hb_feature_t features[] = {{lnum, 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    hb_shape(hbFont, buffer, features, 1);

    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    const qreal scale = raw.pixelSize() / units;
    QList<quint32> indexes;
    QList<QPointF> points;
    qreal x = 0;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, `codepoint` holds a glyph index in the font, no longer a character.
        indexes.append(infos[i].codepoint);
        // HarfBuzz's y axis points up and Qt's down, hence the minus.
        points.append(QPointF(x + positions[i].x_offset * scale, -positions[i].y_offset * scale));
        x += positions[i].x_advance * scale;
    }
    // The glyph arrays belong to the buffer, so it goes only after the loop has copied them.
    hb_buffer_destroy(buffer);
    hb_font_destroy(hbFont);
    hb_face_destroy(face);

    m_run.setRawFont(raw);
    m_run.setGlyphIndexes(indexes);
    m_run.setPositions(points);
    m_width = x;
    m_shaped = true;
#endif
}

void LiningText::draw(QPainter &painter, const QPointF &origin) const
{
    if (!m_shaped) {
        painter.setFont(m_font);
        painter.drawText(origin, m_text);
        return;
    }
    painter.drawGlyphRun(origin, m_run);
}

void LiningText::drawCentred(QPainter &painter, const QRectF &rect) const
{
    const QFontMetricsF metrics(m_font);
    // Ascent 20 and descent 6 around a centre of 50 put the baseline at 57, so the text spans 37
    // to 63.
    const qreal baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    draw(painter, QPointF(rect.center().x() - m_width / 2, baseline));
}

} // namespace tessel
