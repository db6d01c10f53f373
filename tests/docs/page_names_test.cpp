// The README's list of page names is the page catalogue's, in its order: a page added to the
// catalogue (or renamed) and not to the README, or the other way round, fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/page_catalogue.h"

namespace voltwise {
namespace {

TEST(PageNames, TheReadmeListsTheCataloguesNames) {
  std::ifstream in(std::string(VOLTWISE_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  // "The names: `a`, `b`, ... `z`. An unknown ..."
  const std::size_t begin = readme.find("The names: ");
  ASSERT_NE(begin, std::string::npos) << "the README has no list of page names";
  const std::size_t end = readme.find(". ", begin);
  const std::string list = readme.substr(begin, end - begin);
  std::vector<std::string> listed;
  for (std::size_t open = list.find('`'); open != std::string::npos;) {
    const std::size_t close = list.find('`', open + 1);
    if (close == std::string::npos) break;
    listed.push_back(list.substr(open + 1, close - open - 1));
    open = list.find('`', close + 1);
  }
  std::vector<std::string> names;
  for (const PageRoute& page : page_catalogue()) names.push_back(page_name(page.title));
  EXPECT_EQ(listed, names);
}

}  // namespace
}  // namespace voltwise
