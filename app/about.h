#pragma once
// The About box: product name, version, credits and the icon.

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPushButton;

namespace marshdash {

// Dialog units to pixels by the base units of a font, as dialog templates
// are laid out: x by a quarter of the average character width, y by an
// eighth of the character height, rounded to nearest.
struct DialogUnits {
    int baseX;   // average character width in pixels
    int baseY;   // character height in pixels

    static DialogUnits of(const QFont& font);
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(int x, int y, int w, int h) const;
};

// Top-left of a dialog of `size` centred over `owner`, pulled back inside
// `workArea` where it would stick out (left/top edge first).
QPoint centredPosition(const QRect& owner, const QSize& size, const QRect& workArea);

// The About box's picture: the 64 px art, shown 32 pixels wide.
constexpr int ABOUT_ART_SIZE = 64;
constexpr int ABOUT_PICTURE_SIZE = 32;
QPixmap aboutPicture();

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // Template size and control rectangles, in dialog units.
    static constexpr QRect TEMPLATE_SIZE{0, 0, 186, 143};
    static constexpr QRect OK_BUTTON{129, 122, 50, 14};
    static constexpr QRect TEXT{25, 57, 78, 59};
    static constexpr QRect ICON{55, 26, 21, 20};
    static constexpr QRect GROUP_BOX{7, 7, 115, 129};

    explicit AboutDialog(QWidget* owner);

    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void centreOverOwner();

    QPushButton* ok_;
};

}   // namespace marshdash
