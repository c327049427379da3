// The reference host's resolver: which names it answers, its log of lookups
// and withheld names, and which host answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refhost/refhost.h"

namespace {

TEST(Resolver, AnswersTheFourNamesAndLogsEveryLookup) {
  refhost::Host host;
  // Resolve is static and takes no host, so the host above has to be alive to answer these calls
  // and log them.
  for (const char* name : {"RegisterPluginVersion", "PluginRegisterMethod", "StringGetCString", "REALBuildString"})
    EXPECT_NE(refhost::Host::Resolve(name), nullptr) << name;
  EXPECT_EQ(refhost::Host::Resolve("REALbuildstring"), nullptr);  // names are exact
  EXPECT_EQ(refhost::Host::Resolve("StringLength"), nullptr);
  EXPECT_EQ(refhost::Host::Resolve(""), nullptr);
  host.Withhold("REALBuildString");
  EXPECT_EQ(refhost::Host::Resolve("REALBuildString"), nullptr);
  EXPECT_NE(refhost::Host::Resolve("StringGetCString"), nullptr);
  // Nine lookups in the order made. Those that found nothing are logged as well: the unknown
  // names, the empty name and the withheld one, which appears a second time.
  EXPECT_EQ(host.lookups(), (std::vector<std::string>{"RegisterPluginVersion", "PluginRegisterMethod",
                                                      "StringGetCString", "REALBuildString", "REALbuildstring",
                                                      "StringLength", "", "REALBuildString", "StringGetCString"}));
  host.ClearLookups();
  EXPECT_TRUE(host.lookups().empty());
}

TEST(Resolver, TheNewestLiveHostAnswers) {
  refhost::Host outer;
  {
    refhost::Host inner;
    // Goes to the inner host alone; the outer one logs nothing although it is alive too. When the
    // inner host's scope ends, the outer one answers again.
    refhost::Host::Resolve("x");
    EXPECT_EQ(inner.lookups().size(), 1u);
    EXPECT_TRUE(outer.lookups().empty());
  }
  refhost::Host::Resolve("y");
  EXPECT_EQ(outer.lookups(), std::vector<std::string>{"y"});
}

}  // namespace
