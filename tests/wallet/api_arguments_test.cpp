// The "empty" rule and the argument look-ups of the bridge operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arguments.h"
#include "call_failed.h"
#include "chain/json.h"

namespace wallet {
namespace {

using chain::Json;
using chain::JsonArray;
using chain::JsonObject;

// Null, false, zero of either sign, and the empty string, array and object are empty. NaN, tiny
// non-zero numbers, the string "0" and containers that hold only null are not empty.
TEST(IsEmpty, ByKindAndValue) {
  struct Case {
    Json value;
    bool empty;
  } cases[] = {
      {Json(), true},
      {Json(false), true},
      {Json(true), false},
      {Json(0), true},
      {Json(0.0), true},
      {Json(-0.0), true},
      {Json(1), false},
      {Json(-1), false},
      {Json(1e-300), false},
      {Json(std::numeric_limits<double>::quiet_NaN()), false},
      {Json(""), true},
      {Json(" "), false},
      {Json("0"), false},
      {Json(JsonArray{}), true},
      {Json(JsonArray{Json()}), false},
      {Json(JsonObject{}), true},
      {Json(JsonObject{{"a", Json()}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_empty(c.value), c.empty);
  }
}

// Members that are present but empty, such as 0, false or null, fall back to the default just like
// a missing key.
TEST(MemberOr, TakesThePresentNonEmptyMemberElseTheFallback) {
  JsonObject obj{{"zero", 0}, {"no", false}, {"text", "x"}, {"null", Json()}, {"num", 5}};
  EXPECT_EQ(member_or(obj, "text", "d"), Json("x"));
  EXPECT_EQ(member_or(obj, "num", "d"), Json(5));
  EXPECT_EQ(member_or(obj, "zero", "d"), Json("d"));
  EXPECT_EQ(member_or(obj, "no", "d"), Json("d"));
  EXPECT_EQ(member_or(obj, "null", "d"), Json("d"));
  EXPECT_EQ(member_or(obj, "missing", "d"), Json("d"));
}

TEST(ObjectArgument, EmptyArgumentsCountAsAnEmptyObject) {
  // Every empty value, including false and 0, reads as an empty object for both look-ups. Only the
  // non-required look-up also accepts a null pointer.
  for (const Json& arg :
       {Json(), Json(false), Json(0), Json(0.0), Json(""), Json(JsonArray{}), Json(JsonObject{})}) {
    EXPECT_TRUE(object_argument(&arg).empty());
    EXPECT_TRUE(required_object_argument(&arg).empty());
  }
  EXPECT_TRUE(object_argument(nullptr).empty());
}

TEST(ObjectArgument, AnObjectIsReadAsItIs) {
  Json arg(JsonObject{{"amount", 5}});
  // The addresses are compared to show that the look-up returns a reference to the argument's own
  // object rather than a copy.
  EXPECT_EQ(&object_argument(&arg), &arg.as_object());
}

TEST(ObjectArgument, NonEmptyNonObjectsFailTheCall) {
  // Any value that is neither empty nor an object makes both look-ups throw CallFailed.
  for (const Json& arg : {Json(true), Json(1), Json(0.5), Json("text"), Json(JsonArray{Json(1)})}) {
    EXPECT_THROW(object_argument(&arg), CallFailed);
    EXPECT_THROW(required_object_argument(&arg), CallFailed);
  }
}

TEST(ObjectArgument, AMissingRequiredArgumentFailsTheCall) {
  // The required look-up differs from the plain one only here: a null pointer throws instead of
  // reading as empty.
  EXPECT_THROW(required_object_argument(nullptr), CallFailed);
}

}  // namespace
}  // namespace wallet
