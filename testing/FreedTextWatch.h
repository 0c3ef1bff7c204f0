#pragma once

#include <functional>
#include <string>

namespace Tavri::Testing {

// For test programs that link FreedTextWatch.cpp, which replaces the global operator new and delete: how
// many blocks freed through delete while the step ran held the text. Texts the screen showed or the page
// sent must be overwritten before their memory goes back.
int FreedHolding(const std::string& text, const std::function<void()>& step);

}  // namespace Tavri::Testing
