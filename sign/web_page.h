#pragma once
// The web view's page, style and script, compiled into the program from
// sign/web_page.html, .css and .js.

#include <string_view>

namespace marshdash {

std::string_view webPageHtml();
std::string_view webPageStyle();
std::string_view webPageScript();

}   // namespace marshdash
