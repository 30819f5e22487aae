#include "base/json_record.h"

#include <gtest/gtest.h>

#include "base/time_text.h"

namespace kv::json {
namespace {

struct Inner {
  std::string name;
  int level = 0;
};
KV_JSON_FIELDS(Inner, Field("name", &Inner::name), Field("level", &Inner::level, kOmitEmpty))

struct Outer {
  std::string title;
  bool elite = false;
  int64_t xp = 0;
  double rate = 0;
  std::optional<Inner> boss;
  std::vector<Inner> party;
  std::map<std::string, std::string> links;
  Timestamp when;
};
KV_JSON_FIELDS(Outer,
    Field("title", &Outer::title),
    Field("elite", &Outer::elite, kOmitEmpty),
    Field("xp", &Outer::xp, kOmitEmpty),
    Field("rate", &Outer::rate),
    Field("boss", &Outer::boss, kOmitEmpty),
    Field("party", &Outer::party),
    Field("links", &Outer::links, kOmitEmpty),
    Field("when", &Outer::when))

struct File {
  Inner inner;
  int port = 0;
};
KV_JSON_FIELDS(File, Embed(&File::inner), Field("port", &File::port))

TEST(JsonRecordTest, EncodesInDeclaredOrderWithOmission) {
  Outer o;
  o.title = "a<b>&c";
  o.rate = 2;
  EXPECT_EQ(Encode(o),
            R"({"title":"a\u003cb\u003e\u0026c","rate":2,"party":[],"when":"0001-01-01T00:00:00Z"})");
  o.elite = true;
  o.xp = 12;
  o.rate = 0.5;
  o.boss = Inner{"Hogger", 0};
  o.links = {{"z", "1"}, {"a", "2"}};
  EXPECT_EQ(Encode(o),
            R"({"title":"a\u003cb\u003e\u0026c","elite":true,"xp":12,"rate":0.5,"boss":{"name":"Hogger"},)"
            R"("party":[],"links":{"a":"2","z":"1"},"when":"0001-01-01T00:00:00Z"})");
}

TEST(JsonRecordTest, EmbeddedFieldsStandAtOneLevel) {
  File f{{"x", 3}, 47317};
  EXPECT_EQ(Encode(f, Style::kIndented), "{\n  \"name\": \"x\",\n  \"level\": 3,\n  \"port\": 47317\n}");
  File back;
  ASSERT_TRUE(Decode(R"({"NAME":"y","port":0,"level":7})", back).ok());
  EXPECT_EQ(back.inner.name, "y");
  EXPECT_EQ(back.inner.level, 7);
  EXPECT_EQ(back.port, 0);
}

TEST(JsonRecordTest, DecodesOverDefaultsMatchingKeysLikeGo) {
  Outer o;
  o.title = "default";
  o.xp = 5;
  ASSERT_TRUE(Decode(R"({"XP": 9, "unknown": {"deep": [1,2]}, "Party": [{"name":"a"}]})", o).ok());
  EXPECT_EQ(o.title, "default");  // absent key keeps its value
  EXPECT_EQ(o.xp, 9);             // case-blind match
  ASSERT_EQ(o.party.size(), 1u);
  // Keys that both name one field are applied in order: the later wins.
  Inner i;
  ASSERT_TRUE(Decode(R"({"name":"exact","Name":"folded"})", i).ok());
  EXPECT_EQ(i.name, "folded");
  ASSERT_TRUE(Decode(R"({"NAME":"folded","name":"exact"})", i).ok());
  EXPECT_EQ(i.name, "exact");
}

TEST(JsonRecordTest, WrongKindsFailTheDecode) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"title": 5})", "json: cannot unmarshal number into field title of type string"},
      {R"({"xp": 1.5})", "json: cannot unmarshal number into field xp of type int64"},
      {R"({"elite": "yes"})", "json: cannot unmarshal string into field elite of type bool"},
      {R"({"party": [{"level": "x"}]})", "json: cannot unmarshal string into field party.level of type int"},
      {R"([1])", "json: cannot unmarshal array into value of type object"},
      {R"({"when": "yesterday"})", "parsing time \"yesterday\": not RFC 3339"},
  };
  for (const auto& c : cases) {
    Outer o;
    auto s = Decode(c.text, o);
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_EQ(s.error().Text(), c.message);
  }
  Inner i;
  EXPECT_FALSE(Decode(R"({"level": 99999999999})", i).ok());  // overflows int
}

TEST(JsonRecordTest, ParseErrorsAreReadable) {
  auto r = Parse("{\"a\": ");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text().rfind("parse error", 0), 0u) << r.error().Text();
}

TEST(JsonRecordTest, DumpReplacesInvalidUtf8AndLineSeparators) {
  Json j = std::string("a\xFFz\xE2\x80\xA8");
  EXPECT_EQ(Dump(j), "\"a\xEF\xBF\xBDz\\u2028\"");
}

}  // namespace
}  // namespace kv::json
