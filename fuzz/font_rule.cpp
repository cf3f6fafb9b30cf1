// The fontconfig rule made of family names and folders that installed font
// files bring. Input: one byte N, then names separated by NUL (fontconfig's
// strings end at one): the first N are families, the rest folders.
#include "register_only_the_fonts_the_window_uses.h"
#include "require.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

size_t occurrences(const std::string &text, const std::string &tag)
{
    size_t count = 0;
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        ++count;
    }
    return count;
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
    if (rule.empty()) {
        return 0;
    }
    // No name can add or end an element.
    require(occurrences(rule, "<dir>") == folders.size(), "one dir per folder");
    require(occurrences(rule, "<string>") == families.size(), "one string per family");
    bool allXmlText = true;
    for (const auto *names : {&families, &folders}) {
        for (const std::string &name : *names) {
            allXmlText = allXmlText && isXmlText(name);
        }
    }
    FcConfig *config = FcConfigCreate();
    const bool parsed =
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rule.c_str()), FcFalse);
    FcConfigDestroy(config);
    require(parsed || !allXmlText, "fontconfig reads the rule");
    return 0;
}
