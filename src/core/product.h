// The product's name and version and the maker's addresses, kept in one place for every
// window that shows or opens them.
#pragma once

#include <QString>
#include <QUrl>

inline constexpr const char* kProductName = "Vantrelo";
inline constexpr const char* kProductVersion = VANTRELO_VERSION_TEXT;

// The maker's web site, in Russian and for everyone else.
inline constexpr const char* kHomePageRussian = "https://www.vantrelo.example/ru/";
inline constexpr const char* kHomePageInternational = "https://www.vantrelo.example/";
// The product's own page on that site.
inline constexpr const char* kProductPage = "https://www.vantrelo.example/ru/vantrelo/";
// Where users write to the maker.
inline constexpr const char* kSupportEmail = "support@vantrelo.example";

// "Vantrelo [2024.11.17]": the subject of a mail to the maker.
QString SupportMailSubject();
// mailto: the support address, with the subject as a properly encoded query.
QUrl SupportMailUrl();
