// The fontconfig rule made of family names and folders that installed font
// files bring. Input: one byte N, then names separated by NUL (fontconfig's
// strings end at one): the first N are families, the rest folders.
#include "fonts/register_only_the_fonts_the_window_uses.h"
#include "require.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The rule as an XML reader reads it: the text of each dir and string
// element, in order, and whether the rule has only the elements it should.
struct ReadBack {
    std::vector<std::string> folders;
    std::vector<std::string> families;
    bool wellFormed = false;
    bool onlyItsOwnElements = true;
};

ReadBack readBack(const std::string &rule)
{
    static const QStringList kElements = {
        QStringLiteral("fontconfig"), QStringLiteral("reset-dirs"), QStringLiteral("dir"),
        QStringLiteral("selectfont"), QStringLiteral("acceptfont"), QStringLiteral("rejectfont"),
        QStringLiteral("pattern"),    QStringLiteral("patelt"),     QStringLiteral("string")};
    ReadBack read;
    QXmlStreamReader reader(QByteArray::fromStdString(rule));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString name = reader.name().toString();
        read.onlyItsOwnElements = read.onlyItsOwnElements && kElements.contains(name);
        if (name == QLatin1String("dir") || name == QLatin1String("string")) {
            const std::string text = reader.readElementText().toStdString();
            (name == QLatin1String("dir") ? read.folders : read.families).push_back(text);
        }
    }
    read.wellFormed = !reader.hasError();
    return read;
}

// What an XML parser takes as character data: UTF-8 of XML's characters.
bool isXmlText(const std::string &text)
{
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return decoded.toUtf8() == QByteArray::fromStdString(text) && !decoded.contains(QChar(0xfffe)) &&
           !decoded.contains(QChar(0xffff)) && !decoded.contains(QChar(QChar::ReplacementCharacter));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t familyCount = data[0];
    std::vector<std::string> families;
    std::vector<std::string> folders;
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\0', start), input.size());
        auto &names = families.size() < familyCount ? families : folders;
        names.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::string rule = fontconfigRuleKeepingOnly(families, folders);
    bool allXmlText = true;
    for (const auto *names : {&families, &folders}) {
        for (const std::string &name : *names) {
            allXmlText = allXmlText && isXmlText(name);
        }
    }
    // A name XML cannot carry hides nothing: fontconfig would complain.
    require(rule.empty() || allXmlText, "a rule only of XML text");
    if (rule.empty()) {
        return 0;
    }
    // No name can add or end an element, and each reads back as given.
    const ReadBack read = readBack(rule);
    require(read.wellFormed, "well-formed XML");
    require(read.onlyItsOwnElements, "only the rule's own elements");
    require(read.folders == folders, "each folder read back as given");
    require(read.families == families, "each family read back as given");
    FcConfig *config = FcConfigCreate();
    const bool parsed =
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rule.c_str()), FcFalse);
    FcConfigDestroy(config);
    require(parsed, "fontconfig reads the rule");
    return 0;
}
