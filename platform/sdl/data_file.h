// F8: what the page measured, saved as `voltwise-<page>-<date>-<time>.csv` in the documents
// folder (a number added where that file is there already).
#pragma once

#include <string>
#include <string_view>

namespace voltwise {

// Saves the data; the note for the title (where it went, why it could not, or that the page
// measures nothing).
std::string save_measured_data(std::string_view page, const std::string& csv);

}  // namespace voltwise
