#include "app/how_to_play.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/font.h"
#include "icon/icon.h"
#include "game/frog.h"
#include "game/state.h"

namespace marshdash {

namespace {

constexpr const char* RULES =
    "Hop the frog up across the four lanes into a free home before its time, counted down "
    "at the bottom right, runs out. "
    "Stand only on safe ground: water drowns the frog, jaws eat it, and anything else squashes "
    "it, as do the edge of the playfield and the end of its time. "
    "Fill the stage's homes to go on to the next stage, eat flies for bonus points, and play "
    "on until the last of three lives is lost.";

std::vector<uint8_t> deathFrames(FrogState state) {
    std::vector<uint8_t> frames;
    for (uint32_t f = 0; f < DEATH_FRAMES; ++f) frames.push_back(deathGlyph(state, f));
    return frames;
}

QLabel* heading(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}   // namespace

std::vector<LegendRow> legendRows() {
    using namespace cell;
    return {
        {"Safe ground",
         {SHADE_DARK, SHADE_MEDIUM, SHADE_LIGHT, DIVER, HEAD_RIGHT, HEAD_LEFT},
         "stand on it; it carries the frog along"},
        {"Water", {BLANK}, "an empty cell: the frog drowns"},
        {"Diving cells",
         {DIVER, DIVER_EDGE, BLANK, SHADE_MEDIUM, SHADE_LIGHT, BLANK},
         "sink and come up again: ; is deadly, a sunk cell is water"},
        {"Jaws",
         {JAW_OPEN_RIGHT, JAW_CLOSED, JAW_OPEN_LEFT, HEAD_DIVED},
         "snapping or diving crocodile heads: deadly; a still head is safe"},
        {"Flies", {FLY_A, FLY_B}, "eat one for bonus points"},
        {"Homes", {HOME, FROG}, "hop into a free home; a filled one is deadly"},
        {"The frog",
         {FROG, FROG_BLINK_A, FROG_BLINK_B, FROG_UP, FROG_DOWN},
         "resting, blinking, hopping up, hopping down"},
        {"Squashed", deathFrames(FROG_SQUASHED), "hit, carried off the edge or out of time"},
        {"Eaten", deathFrames(FROG_EATEN), "caught by the jaws"},
        {"Drowned", deathFrames(FROG_DROWNED), "fell into the water"},
    };
}

GlyphStrip::GlyphStrip(const FrameFont& font, std::vector<uint8_t> glyphs, QWidget* parent)
    : QWidget(parent), font_(font), bytes_(std::move(glyphs)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(GlyphStrip::sizeHint());
}

QSize GlyphStrip::sizeHint() const {
    return {FrameFont::CELL_WIDTH * static_cast<int>(bytes_.size()), FrameFont::CELL_HEIGHT};
}

void GlyphStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::black);
    font_.drawCells(painter, QPoint(0, 0), bytes_.data(), static_cast<int>(bytes_.size()));
}

HowToPlayDialog::HowToPlayDialog(QWidget* owner, const FrameFont& font, const std::vector<KeyGuideRow>& keyRows)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("How to Play"));
    setWindowIcon(programIcon());
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(heading("Keys", this));
    auto* keys = new QGridLayout;
    int row = 0;
    // Two columns of keys, so the dialog fits a small screen.
    const int perColumn = static_cast<int>((keyRows.size() + 1) / 2);
    for (const KeyGuideRow& k : keyRows) {
        const int column = row / perColumn * 2;
        keys->addWidget(new QLabel(k.keys, this), row % perColumn, column);
        keys->addWidget(new QLabel(k.what, this), row % perColumn, column + 1);
        ++row;
    }
    keys->setHorizontalSpacing(12);
    layout->addLayout(keys);

    layout->addWidget(heading("Rules", this));
    auto* rules = new QLabel(QString::fromLatin1(RULES), this);
    rules->setWordWrap(true);
    layout->addWidget(rules);

    layout->addWidget(heading("Legend", this));
    auto* legend = new QGridLayout;
    row = 0;
    for (LegendRow& r : legendRows()) {
        auto* strip = new GlyphStrip(font, std::move(r.glyphs), this);
        strips_.push_back(strip);
        legend->addWidget(new QLabel(QString::fromLatin1(r.name), this), row, 0);
        legend->addWidget(strip, row, 1, Qt::AlignLeft);
        legend->addWidget(new QLabel(QString::fromLatin1(r.meaning), this), row, 2);
        ++row;
    }
    legend->setColumnStretch(2, 1);
    layout->addLayout(legend);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    rules->setMinimumWidth(520);
    ok_->setFocus();
}

}   // namespace marshdash
