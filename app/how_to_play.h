#pragma once
// Help, How to Play: the keys, the rules, and a legend of the playfield's
// glyphs drawn with the window's own glyph images.

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/key_guide.h"

class QPushButton;

namespace marshdash {

class FrameFont;

// One line of the legend: what it is, its glyphs, what they do.
struct LegendRow {
    const char* name;
    std::vector<uint8_t> glyphs;
    const char* meaning;
};

// The legend, its glyph bytes as the engine defines them.
std::vector<LegendRow> legendRows();

// Glyph cells side by side, painted as the playfield paints them.
class GlyphStrip : public QWidget {
    Q_OBJECT
public:
    GlyphStrip(const FrameFont& font, std::vector<uint8_t> glyphs, QWidget* parent = nullptr);

    const std::vector<uint8_t>& glyphs() const { return bytes_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const FrameFont& font_;
    std::vector<uint8_t> bytes_;
};

class HowToPlayDialog : public QDialog {
    Q_OBJECT
public:
    // `font` is the playfield's, so the legend shows its very glyphs;
    // `keyRows` the keys and shortcuts to list.
    HowToPlayDialog(QWidget* owner, const FrameFont& font,
                    const std::vector<KeyGuideRow>& keyRows = keyGuide(KeyMap::arrows(), nullptr));

    QPushButton* okButton() const { return ok_; }
    // The legend's glyph strips, in the order of legendRows().
    const std::vector<GlyphStrip*>& legendStrips() const { return strips_; }

private:
    QPushButton* ok_;
    std::vector<GlyphStrip*> strips_;
};

}   // namespace marshdash
