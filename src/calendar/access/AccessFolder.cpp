/*
 * Builds a card with a caption over a read-only path field, and a button beside them that copies
 * the path. A click hands the stored path to the platform's copy call and changes the button's
 * title until a single-shot timer puts it back. Colours are set once at the end of construction
 * and again through the base card on a palette change.
 */
#include "calendar/access/AccessFolder.h"

#include "calendar/look/Theme.h"
#include "platform/Platform.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessel::calendar {

AccessFolder::AccessFolder(const QString &path, QWidget *parent) : AccessCard(parent), m_path(path)
{
    setObjectName(QStringLiteral("AccessFolder"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_caption = new QLabel(QString::fromLatin1(caption), this);
    m_caption->setFont(Theme::font(Theme::TextStyle::footnote, QFont::DemiBold));
    column->addWidget(m_caption);
    m_pathField = new QLineEdit(path, this);
    m_pathField->setObjectName(QStringLiteral("AccessFolderPath"));
    m_pathField->setReadOnly(true);
    m_pathField->setFrame(false);
    m_pathField->setAccessibleName(QString::fromLatin1(caption));
    // A line edit built with text has its cursor at the end; moving it to the start keeps the
    // beginning of a long path in view.
    m_pathField->setCursorPosition(0);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The theme's text styles are pixel sizes; the path reads at the caption's size.
    mono.setPixelSize(Theme::font(Theme::TextStyle::footnote).pixelSize());
    m_pathField->setFont(mono);
    column->addWidget(m_pathField);
    row->addLayout(column, 1);
    m_copy = new QPushButton(QString::fromLatin1(copyTitle), this);
    m_copy->setObjectName(QStringLiteral("AccessFolderCopy"));
    m_copy->setAccessibleName(QStringLiteral("Copy the calendar folder's path"));
    connect(m_copy, &QPushButton::clicked, this, &AccessFolder::copyPath);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    // This must follow the creation of the caption and the path field, since it reads and sets
    // both their palettes.
    applyColors();
}

void AccessFolder::copyPath()
{
    Platform::copy(m_path);
    m_copy->setText(QString::fromLatin1(copiedTitle));
    // The button is the timer's context object, so if it is destroyed first the callback never
    // runs on a dead pointer.
    QTimer::singleShot(copiedMs, m_copy,
                       [button = m_copy] { button->setText(QString::fromLatin1(copyTitle)); });
}

void AccessFolder::applyColors()
{
    const auto tint = [this](QLabel *label, const DynamicColor &color) {
        QPalette p = label->palette();
        const QColor resolved = color.resolve(palette());
        // A label that already has the colour is left alone, which avoids a needless palette
        // change and repaint.
        if (p.color(QPalette::WindowText) == resolved) return;
        p.setColor(QPalette::WindowText, resolved);
        label->setPalette(p);
    };
    tint(m_caption, Theme::muted());
    QPalette field = m_pathField->palette();
    field.setColor(QPalette::Text, Theme::ink().resolve(palette()));
    // A transparent base lets the card's own fill show behind the path.
    field.setColor(QPalette::Base, Qt::transparent);
    m_pathField->setPalette(field);
}

} // namespace tessel::calendar
