/*
 * Builds palettes from colours written in the code rather than read from the running theme. Dark
 * Fusion and high contrast set each listed role for all colour groups first, then overwrite a few
 * for the disabled group. Adwaita's two variants are tables with one colour per group, which a
 * shared template turns into a palette, and the label palette is that result with a single colour
 * changed. Each call returns a new palette by value, and none depends on an earlier call.
 */
#include "look/look_palettes.h"

#include <QColor>

#include <cstddef>
#include <utility>

QPalette darkFusionPalette()
{
    QPalette palette;
    // Written as 0xAARRGGBB. PlaceholderText is the only one that is not opaque: its alpha of 0x80
    // mixes the text's f0f0f0 about half and half with what lies behind it.
    const std::pair<QPalette::ColorRole, QRgb> everyGroup[] = {
        {QPalette::WindowText, 0xfff0f0f0},
        {QPalette::Button, 0xff323232},
        {QPalette::Light, 0xff4b4b4b},
        {QPalette::Midlight, 0xff2a2a2a},
        {QPalette::Dark, 0xff212121},
        {QPalette::Mid, 0xff262626},
        {QPalette::Text, 0xfff0f0f0},
        {QPalette::BrightText, 0xff4b4b4b},
        {QPalette::ButtonText, 0xfff0f0f0},
        {QPalette::Base, 0xff242424},
        {QPalette::Window, 0xff323232},
        {QPalette::Shadow, 0xff191919},
        {QPalette::Highlight, 0xff308cc6},
        {QPalette::HighlightedText, 0xfff0f0f0},
        {QPalette::Link, 0xff308cc6},
        {QPalette::LinkVisited, 0xffff00ff},
        {QPalette::AlternateBase, 0xff2b2b2b},
        {QPalette::NoRole, 0xff000000},
        {QPalette::ToolTipBase, 0xffffffdc},
        {QPalette::ToolTipText, 0xff000000},
        {QPalette::PlaceholderText, 0x80f0f0f0},
    };
    // fromRgba() keeps the alpha byte. QColor's constructor from a QRgb ignores it, and
    // placeholder text would then be as bright as typed text.
    for (const auto &[role, colour] : everyGroup) {
        palette.setColor(QPalette::All, role, QColor::fromRgba(colour));
    }
    const std::pair<QPalette::ColorRole, QRgb> disabled[] = {
        {QPalette::WindowText, 0xff828282}, {QPalette::Dark, 0xffbebebe}, {QPalette::Text, 0xff828282},
        {QPalette::ButtonText, 0xff828282}, {QPalette::Base, 0xff323232}, {QPalette::Shadow, 0xff252525},
        {QPalette::Highlight, 0xff919191},
    };
    // Has to come after the loop above, because QPalette::All writes the disabled group too. Text,
    // for example, is first f0f0f0 in every group, then 828282 in this one. A role without a row
    // here, such as Button, stays as it was set for all groups.
    for (const auto &[role, colour] : disabled) {
        palette.setColor(QPalette::Disabled, role, QColor::fromRgba(colour));
    }
    return palette;
}

QPalette highContrastPalette(bool inverse)
{
    const QColor ground = inverse ? Qt::black : Qt::white;
    const QColor ink = inverse ? Qt::white : Qt::black;
    // Still 5:1 against the ground, so a disabled control stays readable.
    const QColor faintInk = inverse ? QColor(0x9a, 0x9a, 0x9a) : QColor(0x6a, 0x6a, 0x6a);

    QPalette palette;
    // Fills and the light bevel shades take the ground, text and the dark bevel shades the ink.
    // HighlightedText is among the grounds because Highlight is ink, so a selection shows as the
    // reverse of the text around it; moving just one of the two would make selected text vanish.
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::Light,
          QPalette::Midlight, QPalette::ToolTipBase, QPalette::HighlightedText}) {
        palette.setColor(QPalette::All, role, ground);
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText, QPalette::Dark,
          QPalette::Mid, QPalette::Shadow, QPalette::Highlight, QPalette::ToolTipText, QPalette::PlaceholderText,
          QPalette::Link, QPalette::LinkVisited}) {
        palette.setColor(QPalette::All, role, ink);
    }
    // Must follow the loop that sets the ink for all groups, which would otherwise overwrite it.
    // PlaceholderText and the link roles are not listed, so they keep the full ink even when
    // disabled.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, faintInk);
    }
    return palette;
}

namespace {

// QPalette::Accent, which Qt 6.6 added: named by number, so that a build
// against an older Qt sets it too when it runs on a newer one.
constexpr auto kAccent = static_cast<QPalette::ColorRole>(21);

// One row of a theme's table. Rows are filled by position and the three colours share a type, so
// two in the wrong order still compile and show only as wrong colours on screen.
struct RoleColours {
    QPalette::ColorRole role;
    QRgb active;
    QRgb disabled;
    QRgb inactive;
};

// Taking the array by reference lets the compiler deduce N, so a row can be added to a table
// without a count to update. A role that has no row keeps what a default-constructed QPalette
// holds.
template <size_t N> QPalette paletteOf(const RoleColours (&roles)[N])
{
    QPalette palette;
    for (const RoleColours &colours : roles) {
        palette.setColor(QPalette::Active, colours.role, QColor::fromRgba(colours.active));
        palette.setColor(QPalette::Disabled, colours.role, QColor::fromRgba(colours.disabled));
        palette.setColor(QPalette::Inactive, colours.role, QColor::fromRgba(colours.inactive));
    }
    return palette;
}

} // namespace

// In both tables WindowText fades when the window is inactive, while Text and ButtonText keep
// their active colour; adwaitaLabelPalette() undoes that fading for labels.
QPalette adwaitaPalette(bool dark)
{
    // Active, disabled, inactive.
    static const RoleColours light[] = {
        {QPalette::WindowText, 0xff000000, 0xff7d7c7c, 0xff929595},
        {QPalette::Button, 0xfffaf9f8, 0xfffaf9f8, 0xfffaf9f8},
        {QPalette::Light, 0xffffffff, 0xffffffff, 0xffffffff},
        {QPalette::Midlight, 0xffffffff, 0xffffffff, 0xffffffff},
        {QPalette::Dark, 0xffdbdada, 0xffdbdada, 0xffdbdada},
        {QPalette::Mid, 0xffffffff, 0xffffffff, 0xffffffff},
        {QPalette::Text, 0xff000000, 0xff7d7c7c, 0xff000000},
        {QPalette::BrightText, 0xffffffff, 0xffffffff, 0xffffffff},
        {QPalette::ButtonText, 0xff000000, 0xff7d7c7c, 0xff000000},
        {QPalette::Base, 0xfffaf9f8, 0xfffaf9f8, 0xfffaf9f8},
        {QPalette::Window, 0xfffaf9f8, 0xfffaf9f8, 0xfffaf9f8},
        {QPalette::Shadow, 0xff0c0c0c, 0xff0c0c0c, 0xff0c0c0c},
        {QPalette::Highlight, 0xff3584e4, 0xff3584e4, 0xff3584e4},
        {QPalette::HighlightedText, 0xffffffff, 0xff000000, 0xffffffff},
        {QPalette::Link, 0xff0000ff, 0xff0000ff, 0xff0000ff},
        {QPalette::LinkVisited, 0xffff00ff, 0xffff00ff, 0xffff00ff},
        {QPalette::AlternateBase, 0xffeae9e8, 0xffeae9e8, 0xffeae9e8},
        {QPalette::NoRole, 0xff000000, 0xff000000, 0xff000000},
        {QPalette::ToolTipBase, 0xffffffdc, 0xffffffdc, 0xffffffdc},
        {QPalette::ToolTipText, 0xff000000, 0xff000000, 0xff000000},
        {QPalette::PlaceholderText, 0xff646464, 0xff646464, 0xff646464},
        {kAccent, 0xff308cc6, 0xff919191, 0xff308cc6},
    };
    // Base and Window are the same 323232 here, unlike in darkFusionPalette(), whose Base is the
    // darker 242424.
    static const RoleColours darkVariant[] = {
        {QPalette::WindowText, 0xffffffff, 0xff989898, 0xff919190},
        {QPalette::Button, 0xff323232, 0xff323232, 0xff323232},
        {QPalette::Light, 0xff3e3e3e, 0xff3e3e3e, 0xff3e3e3e},
        {QPalette::Midlight, 0xff383838, 0xff383838, 0xff383838},
        {QPalette::Dark, 0xff2c2c2c, 0xff2c2c2c, 0xff2c2c2c},
        {QPalette::Mid, 0xff383838, 0xff383838, 0xff383838},
        {QPalette::Text, 0xffffffff, 0xff989898, 0xffffffff},
        {QPalette::BrightText, 0xffffffff, 0xffffffff, 0xffffffff},
        {QPalette::ButtonText, 0xffffffff, 0xff989898, 0xffffffff},
        {QPalette::Base, 0xff323232, 0xff323232, 0xff323232},
        {QPalette::Window, 0xff323232, 0xff323232, 0xff323232},
        {QPalette::Shadow, 0xff020202, 0xff020202, 0xff020202},
        {QPalette::Highlight, 0xff15539e, 0xff15539e, 0xff15539e},
        {QPalette::HighlightedText, 0xffffffff, 0xffffffff, 0xffffffff},
        {QPalette::Link, 0xff308cc6, 0xff308cc6, 0xff308cc6},
        {QPalette::LinkVisited, 0xffff00ff, 0xffff00ff, 0xffff00ff},
        {QPalette::AlternateBase, 0xff2f2f2f, 0xff2f2f2f, 0xff2f2f2f},
        {QPalette::NoRole, 0xff000000, 0xff000000, 0xff000000},
        {QPalette::ToolTipBase, 0xffffffdc, 0xffffffdc, 0xffffffdc},
        {QPalette::ToolTipText, 0xff000000, 0xff000000, 0xff000000},
        {QPalette::PlaceholderText, 0xff9b9b9b, 0xff9b9b9b, 0xff9b9b9b},
        {kAccent, 0xff308cc6, 0xff919191, 0xff308cc6},
    };
    return dark ? paletteOf(darkVariant) : paletteOf(light);
}

QPalette adwaitaLabelPalette(bool dark)
{
    QPalette palette = adwaitaPalette(dark);
    // In the light variant this turns the inactive 929595 into 000000, in the dark one 919190 into
    // ffffff. The disabled colour is left alone, so a disabled label still looks disabled.
    palette.setColor(QPalette::Inactive, QPalette::WindowText, palette.color(QPalette::Active, QPalette::WindowText));
    return palette;
}
