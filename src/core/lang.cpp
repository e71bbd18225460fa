#include "core/lang.h"

#include "core/common.h"
#include "core/string_list.h"

#include <QFile>
#include <QStringDecoder>

using nlohmann::ordered_json;

QString GetLangText(int n)
{
    if (!LangJSON || !LangJSON->is_object())
        return {};
    const auto items = LangJSON->find("Items");
    if (items == LangJSON->end() || !items->is_object())
        return {};
    const auto it = items->find(std::to_string(n));
    if (it == items->end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

QString LangTextOr(int n, const QString& design)
{
    const QString text = GetLangText(n);
    return text.isEmpty() ? design : text;
}

bool LoadLanguageText(const QString& text, QString* error)
{
    ordered_json doc;
    try {
        doc = ordered_json::parse(text.toStdString());
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    if (!doc.is_object()) {
        if (error)
            *error = QStringLiteral("the language table is not a JSON object");
        return false;
    }
    const auto name = doc.find("LanguageName");
    CurrentLanguage = (name != doc.end() && name->is_string())
                          ? QString::fromStdString(name->get<std::string>())
                          : QString();
    LangJSON = std::make_unique<ordered_json>(std::move(doc));
    return true;
}

bool LoadLanguageFile(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    QStringConverter::Encoding enc = QStringConverter::Utf8;
    if (auto bom = QStringConverter::encodingForData(data))
        enc = *bom;
    QStringDecoder decode(enc);  // skips the byte-order mark
    const QString text = decode(data);
    if (decode.hasError()) {
        if (error)
            *error = QStringLiteral("the file is not valid text in its encoding");
        return false;
    }
    return LoadLanguageText(text, error);
}

QString BuiltinLanguageText(const QString& resourceName)
{
    return TStringListComponent::FromResource(QStringLiteral(":/lang/%1.json").arg(resourceName))
        .Text();
}

void LoadBuiltinLanguage()
{
    LoadLanguageText(BuiltinLanguageText());
}
