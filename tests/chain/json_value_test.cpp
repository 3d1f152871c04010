// The compact value model: texts on both sides of the inline/heap boundary,
// copies (long texts shared), moves (also of a value into its own parent),
// and the object container's own storage.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "chain/json.h"

namespace chain {
namespace {

// Texts of every interesting length: empty, inline, the longest inline, the
// shortest on the heap, long, and texts holding NUL bytes.
const std::string kTexts[] = {
    "",
    "a",
    std::string(15, 'x'),
    std::string(16, 'y'),
    std::string(64, 'f'),
    std::string(1000, 'z'),
    std::string("a\0b", 3),
    std::string(20, '\0'),
};

TEST(JsonValue, TextsKeepEveryByteWhetherInlineOrOnTheHeap) {
  for (const std::string& t : kTexts) {
    Json copy;
    {
      const Json v(t);
      ASSERT_TRUE(v.is_string());
      EXPECT_EQ(v.as_string(), t);
      copy = v;
      Json another = v;  // long texts are shared: three holders now
    }
    EXPECT_EQ(copy.as_string(), t);  // outlives the value it was copied from
    Json moved = std::move(copy);
    EXPECT_EQ(moved.as_string(), t);
    EXPECT_TRUE(copy.is_null());  // NOLINT(bugprone-use-after-move): moved-from is null

    const JsonText key(t);
    EXPECT_EQ(key, t);
    JsonText key_copy = key;
    const JsonText& same = key_copy;
    key_copy = same;  // self-assignment keeps the text
    EXPECT_EQ(key_copy.view(), t);
    EXPECT_EQ(Json(key).as_string(), t);
  }
}

TEST(JsonValue, KindsAndWrongKindAccess) {
  const Json values[] = {Json(),    Json(true),        Json(7),           Json(7.0),
                         Json("t"), Json(JsonArray{}), Json(JsonObject{})};
  const Json::Kind kinds[] = {Json::Kind::kNull,  Json::Kind::kBool,   Json::Kind::kInt,
                              Json::Kind::kFloat, Json::Kind::kString, Json::Kind::kArray,
                              Json::Kind::kObject};
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(values[i].kind(), kinds[i]);
    for (size_t j = 0; j < std::size(values); ++j) EXPECT_EQ(values[i] == values[j], i == j);
  }
  EXPECT_THROW(Json(7).as_string(), std::bad_variant_access);
  EXPECT_THROW(Json("7").as_int(), std::bad_variant_access);
  EXPECT_THROW(Json(7).as_float(), std::bad_variant_access);
  EXPECT_THROW(Json().as_object(), std::bad_variant_access);
  EXPECT_THROW(Json(JsonObject{}).as_array(), std::bad_variant_access);
  EXPECT_FALSE(Json(false).as_bool());
  EXPECT_EQ(Json(INT64_MIN).as_int(), INT64_MIN);
}

TEST(JsonValue, AValueCanTakeOverAPartOfItself) {
  const std::string long_text(40, 'q');
  Json v(JsonArray{Json(JsonObject{{"k", Json(long_text)}}), Json(1)});
  v = std::move(v.as_array()[0]);  // the array holding the element goes away
  ASSERT_TRUE(v.is_object());
  v = std::move(*v.as_object().find("k"));
  EXPECT_EQ(v.as_string(), long_text);

  Json w(JsonArray{Json(JsonArray{Json(long_text)})});
  w = w.as_array()[0];  // a copy of a part of itself
  ASSERT_TRUE(w.is_array());
  EXPECT_EQ(w.as_array()[0].as_string(), long_text);
}

TEST(JsonValue, ObjectsGrowShrinkAndEraseInPlace) {
  JsonObject o;
  EXPECT_TRUE(o.empty());
  EXPECT_EQ(o.begin(), o.end());
  for (int i = 0; i < 40; ++i) o.set("key number " + std::to_string(i), Json(i));
  o.set("key number 3", Json("three"));  // an existing key keeps its place
  ASSERT_EQ(o.size(), 40u);
  EXPECT_EQ(o.members()[3].first, "key number 3");
  EXPECT_EQ(*o.find("key number 3"), Json("three"));

  EXPECT_TRUE(o.erase("key number 0"));
  EXPECT_FALSE(o.erase("key number 0"));
  o.shrink_to_fit();
  ASSERT_EQ(o.size(), 39u);
  for (int i = 1; i < 40; ++i) {
    EXPECT_EQ(o.members()[static_cast<size_t>(i - 1)].first, "key number " + std::to_string(i));
  }

  JsonObject copy = o;
  EXPECT_TRUE(copy == o);
  copy.set("key number 39", Json(0));
  EXPECT_FALSE(copy == o);
  JsonObject moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(moved.size(), 39u);

  JsonObject emptied{{"a", 1}};
  emptied.erase("a");
  emptied.shrink_to_fit();
  EXPECT_TRUE(emptied.empty());
  emptied.append_unique("b", Json(2));
  EXPECT_EQ(*emptied.find("b"), Json(2));
}

TEST(JsonValue, ThreadsCopyAndDropSharedTextsSafely) {
  const std::string long_text(100, 'm');
  const Json original(JsonArray{Json(long_text), Json(JsonObject{{"k", Json(long_text)}})});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&original] {
      for (int i = 0; i < 2000; ++i) {
        Json copy = original;
        JsonText key(copy.as_array()[0].as_string());
        Json again = copy.as_array()[1];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(original.as_array()[0].as_string(), long_text);
  EXPECT_EQ(original.as_array()[1].find("k")->as_string(), long_text);
}

}  // namespace
}  // namespace chain
