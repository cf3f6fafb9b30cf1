/*
 * Builds the dark Fusion and the high contrast palettes from fixed colours, setting every group
 * first and the disabled exceptions after. look/look_palettes.cpp defines both functions too, with
 * the same colours, so a colour changed in one place has to be changed in the other for the two to
 * stay alike.
 */
#include "look_palettes.h"

#include <QColor>

#include <utility>

QPalette darkFusionPalette()
{
    QPalette palette;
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
    // Goes through fromRgba() for the sake of PlaceholderText, whose alpha of 0x80 would be lost
    // in a plain conversion from QRgb.
    for (const auto &[role, colour] : everyGroup) {
        palette.setColor(QPalette::All, role, QColor::fromRgba(colour));
    }
    const std::pair<QPalette::ColorRole, QRgb> disabled[] = {
        {QPalette::WindowText, 0xff828282}, {QPalette::Dark, 0xffbebebe}, {QPalette::Text, 0xff828282},
        {QPalette::ButtonText, 0xff828282}, {QPalette::Base, 0xff323232}, {QPalette::Shadow, 0xff252525},
        {QPalette::Highlight, 0xff919191},
    };
    // Overwrites what the first loop put in the disabled group, so the order matters. Disabled
    // Base goes from 242424 to 323232, the colour of Window, and a disabled field no longer stands
    // out from the window around it.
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
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::Light,
          QPalette::Midlight, QPalette::ToolTipBase, QPalette::HighlightedText}) {
        palette.setColor(QPalette::All, role, ground);
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText, QPalette::Dark,
          QPalette::Mid, QPalette::Shadow, QPalette::Highlight, QPalette::ToolTipText, QPalette::PlaceholderText,
          QPalette::Link, QPalette::LinkVisited}) {
        // Highlight is ink while HighlightedText is ground, which keeps selected text readable in
        // both variants.
        palette.setColor(QPalette::All, role, ink);
    }
    // Only these three fade when disabled; the other roles look the same in every group.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, faintInk);
    }
    return palette;
}
