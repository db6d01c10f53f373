// The title of the window and of the browser's tab: the program's name and the page's, and what
// holds or records the page.
#pragma once

#include <string>
#include <string_view>

namespace voltwise {

enum class Held { No, Paused };
// A recording shows a red mark beside the picture where there is room, else in the title.
enum class Recording { No, MarkBesidePicture, MarkInTitle };

// "Voltwise - " and the page's name ("Voltwise" alone for none), then " - paused", " - recording"
// and a passing note, each where it applies.
std::string page_title(std::string_view page, Held held = Held::No,
                       Recording recording = Recording::No, std::string_view note = {});

}  // namespace voltwise
