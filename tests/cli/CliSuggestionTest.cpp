#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliTestNames.h"

namespace {

// A misspelt command or option is refused with the usage error's whole first line, which names
// the nearest known word when there is one near enough.
TEST(CliSuggestion, AMisspeltWordIsAnsweredWithTheNearestKnownOne) {
  TempDir config("tavlo-cli-config");
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const Case cases[] = {
      // commands: a letter changed, dropped, two letters wrong, two swapped, another case
      {{"analyse"}, "tavlo-cli: unknown command 'analyse' (did you mean 'analyze'?)."},
      {{"anlyse"}, "tavlo-cli: unknown command 'anlyse' (did you mean 'analyze'?)."},
      {{"mrege"}, "tavlo-cli: unknown command 'mrege' (did you mean 'merge'?)."},
      {{"defualts"}, "tavlo-cli: unknown command 'defualts' (did you mean 'defaults'?)."},
      {{"catalog"}, "tavlo-cli: unknown command 'catalog' (did you mean 'catalogue'?)."},
      {{"SHOW"}, "tavlo-cli: unknown command 'SHOW' (did you mean 'show'?)."},
      // too far from every command, and a short word two steps from "show"
      {{"frobnicate"}, "tavlo-cli: unknown command 'frobnicate' (use analyze, show, merge, defaults or catalogue)."},
      {{"shop2"}, "tavlo-cli: unknown command 'shop2' (use analyze, show, merge, defaults or catalogue)."},
      // options, before and after a command, with an inline value
      {{"--verison"}, "tavlo-cli: unknown option '--verison' (did you mean '--version'?)."},
      {{"analyze", "--thread", "4", "x"}, "tavlo-cli analyze: unknown option '--thread' (did you mean '--threads'?)."},
      {{"analyze", "--thread=4", "x"}, "tavlo-cli analyze: unknown option '--thread=4' (did you mean '--threads'?)."},
      {{"analyze", "--sumary", "s.tsv", "x"}, "tavlo-cli analyze: unknown option '--sumary' (did you mean '--summary'?)."},
      {{"show", "--reprot", "-", "d.tavlo"}, "tavlo-cli show: unknown option '--reprot' (did you mean '--report'?)."},
      {{"merge", "--svae", "m.tavlo", "a.tavlo"}, "tavlo-cli merge: unknown option '--svae' (did you mean '--save'?)."},
      // too far from every option of the command, and a one-letter option near "-h"
      {{"analyze", "--bogus", "x"}, "tavlo-cli analyze: unknown option '--bogus'."},
      {{"analyze", "-t", "4", "x"}, "tavlo-cli analyze: unknown option '-t'."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), kCli);
    const ProcessResult result = runProcess(argv, {"XDG_CONFIG_HOME=" + config.path().string()});
    EXPECT_EQ(result.exitCode, 2) << c.args.front();
    EXPECT_EQ(result.standardError.substr(0, result.standardError.find('\n')), c.firstLine);
    EXPECT_TRUE(result.standardOutput.empty()) << c.args.front();
  }
}

// A preference key takes the same suggestions, in its own refusal's words.
TEST(CliSuggestion, AMisspeltPreferenceKeyIsAnsweredWithTheNearestKey) {
  TempDir config("tavlo-cli-config");
  const ProcessResult result =
      runProcess({kCli, "defaults", "write", "nD1Treshold", "-int", "20"}, {"XDG_CONFIG_HOME=" + config.path().string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.standardError.find("unknown preference key 'nD1Treshold' (did you mean nD1Threshold?)"),
            std::string::npos)
      << result.standardError;
}

}  // namespace
