#include "fonts/register_only_the_fonts_the_window_uses.h"

#include "fonts/quiet_about_unwritable_font_caches.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QUtf8StringView>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_set>

namespace {

struct PatternDeleter {
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct ConfigDeleter {
    void operator()(FcConfig *config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet *set) const { FcFontSetDestroy(set); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

// What Qt adds for a style hint when it asks fontconfig for fallbacks.
const char *genericFamilyFor(QFont::StyleHint hint)
{
    switch (hint) {
    case QFont::SansSerif:
        return "sans-serif";
    case QFont::Serif:
        return "serif";
    case QFont::TypeWriter:
    case QFont::Monospace:
        return "monospace";
    case QFont::Cursive:
        return "cursive";
    case QFont::Fantasy:
        return "fantasy";
    default:
        return nullptr;
    }
}

// Family names compare as fontconfig compares them: ASCII case and blanks
// ignored. Called for every face, so the buffer is the caller's.
const std::string &comparable(const FcChar8 *name, std::string &key)
{
    key.clear();
    for (const FcChar8 *c = name; *c; ++c) {
        if (*c != ' ') {
            key += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : static_cast<char>(*c);
        }
    }
    return key;
}

std::vector<FcFontSet *> fontSetsOf(FcConfig *config)
{
    std::vector<FcFontSet *> sets;
    for (const FcSetName name : {FcSetSystem, FcSetApplication}) {
        if (FcFontSet *set = FcConfigGetFonts(config, name)) {
            sets.push_back(set);
        }
    }
    return sets;
}

template <typename Visit> void forEachFamilyOf(FcPattern *font, Visit visit)
{
    FcChar8 *family = nullptr;
    for (int index = 0; FcPatternGetString(font, FC_FAMILY, index, &family) == FcResultMatch; ++index) {
        visit(family);
    }
}

bool supportsEveryLanguageOf(FcPattern *font, FcPattern *request)
{
    FcLangSet *supported = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &supported) != FcResultMatch) {
        return false;
    }
    FcChar8 *language = nullptr;
    for (int index = 0; FcPatternGetString(request, FC_LANG, index, &language) == FcResultMatch; ++index) {
        if (FcLangSetHasLang(supported, language) == FcLangDifferentLang) {
            return false;
        }
    }
    return true;
}

// The face fontconfig gives a request for this font, as Qt asks for it: the
// requested family where it is installed, otherwise the first that the
// user's aliases lead to. Only the faces of a family the request names can
// win on the family, so the match runs over those alone; only where none of
// them suits the language might another face win, and then over all.
Pattern faceChosenFor(FcConfig *config, const QString &family, QFont::StyleHint hint)
{
    Pattern request(FcPatternCreate());
    const QByteArray name = family.toUtf8();
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    if (const char *generic = genericFamilyFor(hint)) {
        FcValue value;
        value.type = FcTypeString;
        value.u.s = reinterpret_cast<const FcChar8 *>(generic);
        FcPatternAddWeak(request.get(), FC_FAMILY, value, FcTrue);
    }
    FcConfigSubstitute(config, request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());

    std::string key;
    std::unordered_set<std::string> named;
    forEachFamilyOf(request.get(), [&](const FcChar8 *requested) { named.insert(comparable(requested, key)); });
    FontSet candidates(FcFontSetCreate());
    for (FcFontSet *set : fontSetsOf(config)) {
        for (int index = 0; index < set->nfont; ++index) {
            bool isNamed = false;
            forEachFamilyOf(set->fonts[index],
                            [&](const FcChar8 *own) { isNamed = isNamed || named.count(comparable(own, key)); });
            if (isNamed) {
                FcPatternReference(set->fonts[index]);
                FcFontSetAdd(candidates.get(), set->fonts[index]);
            }
        }
    }
    FcResult result = FcResultNoMatch;
    FcFontSet *candidateSets[] = {candidates.get()};
    Pattern face(candidates->nfont > 0 ? FcFontSetMatch(config, candidateSets, 1, request.get(), &result) : nullptr);
    if (!face || !supportsEveryLanguageOf(face.get(), request.get())) {
        face.reset(FcFontMatch(config, request.get(), &result));
    }
    return face;
}

bool allowedInXml(unsigned char c)
{
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

// Text an XML reader takes as characters: valid UTF-8, without the two
// code points XML excludes (U+FFFE, U+FFFF); fontconfig would otherwise
// report the rule as malformed on standard error.
bool isXmlText(const std::string &text)
{
    return QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8() &&
           text.find("\xef\xbf\xbe") == std::string::npos && text.find("\xef\xbf\xbf") == std::string::npos;
}

bool appendEscaped(std::string &xml, const std::string &text)
{
    if (!isXmlText(text)) {
        return false;
    }
    for (const char c : text) {
        if (!allowedInXml(static_cast<unsigned char>(c))) {
            return false;
        }
        switch (c) {
        case '&':
            xml += "&amp;";
            break;
        case '<':
            xml += "&lt;";
            break;
        case '>':
            xml += "&gt;";
            break;
        case '\r':
            // Taken raw, an XML reader would read a line feed.
            xml += "&#13;";
            break;
        default:
            xml += c;
        }
    }
    return true;
}

} // namespace

std::string fontconfigRuleKeepingOnly(const std::vector<std::string> &families, const std::vector<std::string> &folders)
{
    if (families.empty() || folders.empty()) {
        return {};
    }
    std::string rule = "<?xml version=\"1.0\"?>\n<fontconfig><reset-dirs/>";
    for (const std::string &folder : folders) {
        rule += "<dir>";
        if (folder.empty() || folder.front() != '/' || !appendEscaped(rule, folder)) {
            return {};
        }
        rule += "</dir>";
    }
    rule += "<selectfont><acceptfont>";
    for (const std::string &family : families) {
        rule += "<pattern><patelt name=\"family\"><string>";
        if (family.empty() || !appendEscaped(rule, family)) {
            return {};
        }
        rule += "</string></patelt></pattern>";
    }
    // An empty pattern matches every face; accepted ones are kept first.
    rule += "</acceptfont><rejectfont><pattern/></rejectfont></selectfont></fontconfig>\n";
    return rule;
}

void registerOnlyTheFontsTheWindowUses(bool qtAsksFontconfigAsRead)
{
    // The whole configuration and every face, as Qt itself would load them.
    Config config(fontconfigQuietAboutUnwritableCaches());
    if (!config) {
        return;
    }
    // Current from here on, filtered or not: Qt asks the current
    // configuration, and so does fontconfig itself (2.17's default
    // substitution), which would otherwise load one of its own.
    FcConfigSetCurrent(config.get());
    // The choice below copies Qt's question to fontconfig.
    if (!qtAsksFontconfigAsRead) {
        return;
    }
    std::set<std::pair<QString, QFont::StyleHint>> requests;
    for (const QFont &font : {QApplication::font(), QApplication::font("QLabel"), QApplication::font("QPushButton")}) {
        for (const QString &family : font.families().isEmpty() ? QStringList{font.family()} : font.families()) {
            requests.emplace(family, font.styleHint());
        }
    }
    std::string key;
    std::unordered_set<std::string> chosen;
    std::vector<std::string> families;
    for (const auto &[family, hint] : requests) {
        const Pattern face = faceChosenFor(config.get(), family, hint);
        FcChar8 *name = nullptr;
        if (!face || FcPatternGetString(face.get(), FC_FAMILY, 0, &name) != FcResultMatch) {
            return;
        }
        if (chosen.insert(comparable(name, key)).second) {
            families.emplace_back(reinterpret_cast<const char *>(name));
        }
    }
    // The folders that hold those families' faces, so that only their
    // caches are read again.
    std::vector<std::string> folders;
    for (FcFontSet *set : fontSetsOf(config.get())) {
        for (int index = 0; index < set->nfont; ++index) {
            FcChar8 *family = nullptr;
            FcChar8 *file = nullptr;
            if (FcPatternGetString(set->fonts[index], FC_FAMILY, 0, &family) != FcResultMatch ||
                !chosen.count(comparable(family, key)) ||
                FcPatternGetString(set->fonts[index], FC_FILE, 0, &file) != FcResultMatch) {
                continue;
            }
            std::string folder(reinterpret_cast<const char *>(file));
            folder.erase(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/'));
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(std::move(folder));
            }
        }
    }
    const std::string rule = fontconfigRuleKeepingOnly(families, folders);
    if (rule.empty() ||
        !FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8 *>(rule.c_str()), FcFalse)) {
        return;
    }
    const FcFontSet *kept = FcConfigBuildFonts(config.get()) ? FcConfigGetFonts(config.get(), FcSetSystem) : nullptr;
    if (!kept || kept->nfont == 0) {
        // Every face visible again, in a configuration without the rule.
        if (const Config unfiltered{fontconfigQuietAboutUnwritableCaches()}) {
            FcConfigSetCurrent(unfiltered.get());
        }
    }
}
