// The flag parser: what it accepts, where it stops, and what it prints.
#include <gtest/gtest.h>

#include "app/flags.h"

namespace {

// The exact usage text the parser writes to its error sink: after the error line when parsing
// fails, alone on a help request, and also what usageBlock() returns.
const std::string kUsage =
    "Usage of quillory-article-extractor:\n"
    "  -b\tEmbed images as base64 (HTML output only)\n"
    "  -t\tOutput plain text instead of HTML\n";

TEST(Flags, ParsesBooleansAndStopsAtTheFirstPositional) {
  // Each case holds the arguments, the expected -t and -b values, and every argument left over
  // once flag parsing stops.
  struct Case {
    std::vector<std::string> args;
    bool t, b;
    std::vector<std::string> positional;
  } cases[] = {
      {{"u"}, false, false, {"u"}},
      {{"-t", "u"}, true, false, {"u"}},
      {{"--t", "-b", "u"}, true, true, {"u"}},
      {{"-t", "false", "u"}, true, false, {"false", "u"}},  // a separate word is never the value
      {{"-t=false", "-b", "u"}, false, true, {"u"}},
      {{"-t", "-t=0", "u"}, false, false, {"u"}},           // the last one wins
      {{"u", "-t"}, false, false, {"u", "-t"}},            // flags after the URL are positional
      {{"--", "-t"}, false, false, {"-t"}},
      {{"-", "-t"}, false, false, {"-", "-t"}},
      {{"-b=T", "-t=TRUE"}, true, true, {}},
  };
  // A successful parse writes nothing to the sink, so every case also checks that err stays empty.
  for (const Case& c : cases) {
    platform::StringSink err;
    auto r = app::parseFlags(c.args, err);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->plainText, c.t);
    EXPECT_EQ(r->embedImages, c.b);
    EXPECT_EQ(r->positional, c.positional);
    EXPECT_EQ(err.out, "");
  }
  // Each accepted spelling of true turns -t on when it is joined to the flag with "=".
  for (const char* v : {"1", "t", "T", "TRUE", "true", "True"}) {
    platform::StringSink err;
    EXPECT_TRUE(app::parseFlags({std::string("-t=") + v}, err)->plainText) << v;
  }
  // A leading -t sets the flag first, so each spelling of false must switch it off instead of
  // merely matching the default.
  for (const char* v : {"0", "f", "F", "FALSE", "false", "False"}) {
    platform::StringSink err;
    EXPECT_FALSE(app::parseFlags({"-t", std::string("-t=") + v}, err)->plainText) << v;
  }
}

TEST(Flags, ErrorsAreWrittenWithTheUsageBlockAndReturned) {
  // The expected line is both the returned error message and the first line written to the sink,
  // ahead of the usage block.
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--x=1"}, "flag provided but not defined: -x"},
      {{"-T"}, "flag provided but not defined: -T"},
      {{"---t"}, "bad flag syntax: ---t"},
      {{"-=t"}, "bad flag syntax: -=t"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-t=yes"}, "invalid boolean value \"yes\" for -t: parse error"},
      {{"-b=\"q\"\n"}, "invalid boolean value \"\\\"q\\\"\\n\" for -b: parse error"},
      {{"-t", "-x", "-y"}, "flag provided but not defined: -x"},
  };
  // None of these cases asks for help, so the error must not be of the Help kind that a caller can
  // tell apart.
  for (const Case& c : cases) {
    platform::StringSink err;
    auto r = app::parseFlags(c.args, err);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.line);
    EXPECT_FALSE(r.error().is(platform::ErrorKind::Help));
    EXPECT_EQ(err.out, c.line + "\n" + kUsage);
  }
}

TEST(Flags, HelpPrintsOnlyTheUsageBlock) {
  // Help ends parsing at once, so the -x after it never yields an undefined-flag error, and only
  // the usage block is written.
  for (const char* h : {"-h", "--help", "-help", "--h"}) {
    platform::StringSink err;
    auto r = app::parseFlags({"-t", h, "-x"}, err);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().is(platform::ErrorKind::Help));
    EXPECT_EQ(err.out, kUsage);
  }
  platform::StringSink err;
  // Even when it is given a value, -h is still taken as a help request.
  EXPECT_FALSE(app::parseFlags({"-h=1"}, err).ok());
  EXPECT_EQ(err.out, kUsage);
  EXPECT_EQ(app::usageBlock(), kUsage);
}

}  // namespace
