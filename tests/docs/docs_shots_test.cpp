// The pictures of the README: each is rendered again by the headless runner from its line in
// docs/shots.tsv (a page of the catalogue, reached from its program's start as the catalogue says,
// then the line's own keys) and compared, colour number by colour number, with the committed PNG. A
// missing picture is written and the test fails, so a picture is committed only on purpose; a
// mismatch writes NAME-ACTUAL.png into the build folder. To render them all anew after a deliberate
// change: VOLTWISE_UPDATE_DOCS=1 build/tests/test_docs
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/page_catalogue.h"
#include "common/display/png_shot.h"
#include "support/suite_fixture.h"

namespace voltwise {
namespace {

using testing::SuiteDir;

struct Shot {
  std::string file;
  const PageRoute* page = nullptr;  // nothing: the line names no page of the catalogue
  std::string page_name, handoff, sim, keys;
};

std::vector<Shot> manifest() {
  std::ifstream in(std::string(VOLTWISE_SOURCE_DIR) + "/docs/shots.tsv");
  std::vector<Shot> shots;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, '\t')) f.push_back(field);
    f.resize(5);
    const PageRoute* page = nullptr;
    for (const PageRoute& p : page_catalogue())
      if (page_name(p.title) == f[1]) page = &p;
    std::string handoff = f[2];
    for (char& c : handoff)
      if (c == '|') c = '\n';
    if (handoff == "-") handoff = page ? std::string(page->handoff) : "";
    shots.push_back({f[0], page, f[1], handoff, f[3] == "-" ? "" : f[3],
                     (page ? std::string(page->keys) : "") + f[4]});
  }
  return shots;
}

TEST(DocsShots, EveryPictureIsCurrent) {
  const bool update = std::getenv("VOLTWISE_UPDATE_DOCS") != nullptr;
  const auto shots = manifest();
  ASSERT_FALSE(shots.empty());
  for (const Shot& shot : shots) {
    ASSERT_NE(shot.page, nullptr) << shot.file << ": \"" << shot.page_name
                                  << "\" is not the name of a page of the catalogue";
    SuiteDir d;
    if (!shot.handoff.empty()) d.write("ZEMOPATH.TXT", shot.handoff);
    const auto r = d.run(std::string(shot.page->program), shot.keys, shot.sim);
    ASSERT_EQ(r.exit_status, 0) << shot.file << ": " << r.message;
    ASSERT_FALSE(r.page_titles.empty()) << shot.file;
    EXPECT_EQ(r.page_titles.back(), shot.page->title) << shot.file << " shows another page";
    const std::string path = std::string(VOLTWISE_SOURCE_DIR) + "/" + shot.file;
    std::optional<ShotPixels> committed;
    if (std::filesystem::exists(path))
      if (auto read = read_png_shot(path); read) committed = std::move(*read);
    const auto& px = r.screen->pixels();
    const bool same = committed && committed->width == kScreenWidth &&
                      committed->height == kScreenHeight &&
                      std::equal(px.begin(), px.end(), committed->pixels.begin());
    if (same) continue;
    if (update || !committed) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      ASSERT_TRUE(write_png_shot(*r.screen, path).ok());
      if (!update) ADD_FAILURE() << shot.file << " was missing: written, look at it and commit it";
      continue;
    }
    const std::string actual = std::string(VOLTWISE_BINARY_DIR) + "/" +
                               std::filesystem::path(shot.file).stem().string() + "-ACTUAL.png";
    (void)write_png_shot(*r.screen, actual);
    ADD_FAILURE() << shot.file << " is not current; the picture as it is now: " << actual;
  }
}

TEST(DocsShots, EveryPageOfTheCatalogueHasAPicture) {
  const auto shots = manifest();
  for (const PageRoute& page : page_catalogue()) {
    const bool pictured =
        std::any_of(shots.begin(), shots.end(), [&](const Shot& s) { return s.page == &page; });
    EXPECT_TRUE(pictured) << page.title << " has no line in docs/shots.tsv";
  }
}

TEST(DocsShots, TheReadmeShowsOnlyPicturesThatAreRendered) {
  std::ifstream in(std::string(VOLTWISE_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  std::set<std::string> rendered;
  for (const Shot& s : manifest()) rendered.insert(s.file);
  const std::string readme = text.str();
  int shown = 0;
  // Images are written ![text](path.png).
  for (std::size_t at = readme.find("!["); at != std::string::npos;
       at = readme.find("![", at + 2)) {
    const std::size_t open = readme.find("](", at);
    const std::size_t close = open == std::string::npos ? open : readme.find(')', open);
    if (close == std::string::npos) break;
    const std::string file = readme.substr(open + 2, close - open - 2);
    if (file.size() < 4 || file.substr(file.size() - 4) != ".png") continue;
    ++shown;
    EXPECT_TRUE(rendered.count(file))
        << file << " is shown in the README but has no line in docs/shots.tsv";
    EXPECT_TRUE(std::filesystem::exists(std::string(VOLTWISE_SOURCE_DIR) + "/" + file)) << file;
  }
  EXPECT_GT(shown, 0);
}

}  // namespace
}  // namespace voltwise
