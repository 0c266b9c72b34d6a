#pragma once

#include <string_view>

namespace tavlo::desktop {

// Replaces whatever the clipboard holds with `text` as plain text, offered in no other format.
void putPlainTextOnClipboard(std::string_view text);

}  // namespace tavlo::desktop
