/*
 * Checks the functions that work on a Rule value directly, with no app or database: whether a rule
 * occurs on a day, the length of a month, validation, and conversion to and from JSON. Most tests
 * walk a table and attach the case to the failure message, so a broken row can be found without a
 * debugger. Reading and validating are separate steps: read_rule checks shape and integer types,
 * while validate_rule checks whether the values make sense together. A rule can therefore be read
 * successfully and still be invalid.
 */
#include <gtest/gtest.h>

#include "commands/rule_records.h"
#include "recurrence/occurrence.h"
#include "recurrence/recurrence_helpers.h"
#include "recurrence/rule.h"

namespace velkin::testing {
namespace {

// Nothing is validated here, so the tests can build broken rules as well. Passing {} for weekdays
// or month_day means absent, which is not the same as 0.
Rule make_rule(std::string freq, int64_t interval, std::optional<int64_t> weekdays, std::optional<uint32_t> month_day,
               std::string start, std::optional<std::string> end = std::nullopt) {
  return Rule{std::move(freq), interval, weekdays, month_day, std::move(start), std::move(end)};
}

// The day must be a valid YYYY-MM-DD date, because the loop dereferences the parse result without
// checking it.
struct OccursCase {
  const char* what;
  Rule rule;
  const char* day;
  bool occurs;
};

TEST(RuleOccursOn, TableOfCases) {
  // Steps are counted from the start: the 3rd, 6th and 9th of March. 2025-02-28 is exactly three
  // days earlier, so a bare remainder test would accept it; only the comparison with the start
  // rules it out.
  const Rule daily3 = make_rule("daily", 3, {}, {}, "2025-03-03");
  const Rule daily3_end = make_rule("daily", 3, {}, {}, "2025-03-03", "2025-03-06");
  // Mask 17 is 1 + 16. Weeks run from Monday and are counted from the one holding the start:
  // Wednesday the 12th is in the week of the 10th, so Friday the 14th occurs, the week of the 17th
  // is skipped, and the 24th and 28th occur.
  const Rule mon_fri_2 = make_rule("weekly", 2, 17, {}, "2025-03-12");  // Monday and Friday, every other week
  const Rule workdays = make_rule("weekly", 1, 31, {}, "2025-03-12");
  // Sunday, bit 64, closes its week. The start on the 16th belongs to the week of the 10th, so the
  // 23rd is one week on and skipped, and the 30th is two weeks on. Weeks beginning on Sunday would
  // group a mask with several days differently.
  const Rule sunday_2 = make_rule("weekly", 2, 64, {}, "2025-03-16");  // starts on a Sunday
  const Rule weekly_end = make_rule("weekly", 1, 4, {}, "2025-03-12", "2025-03-12");
  // A month day beyond the end of the month falls on that month's last day, so each month that is
  // due gets exactly one occurrence.
  const Rule day31 = make_rule("monthly", 1, {}, 31, "2025-01-31");
  const Rule day31_leap = make_rule("monthly", 1, {}, 31, "2024-01-31");
  const Rule day31_end = make_rule("monthly", 1, {}, 31, "2025-01-31", "2025-03-31");
  // Months are counted from the start month: January is 0, February 1, March 2. February is
  // skipped because of the interval, not because it lacks a 30th.
  const Rule day30_2 = make_rule("monthly", 2, {}, 30, "2025-01-30");
  const Rule day15 = make_rule("monthly", 1, {}, 15, "2025-01-20");
  // A yearly rule is a monthly one with interval 12. February 2025 is 12 months on and falls back
  // to the 28th; March 2025 is 13 months on and does not occur.
  const Rule yearly29 = make_rule("monthly", 12, {}, 29, "2024-02-29");

  // The rows marked as after the end fit the pattern in every other respect, so they fail if the
  // end date is not looked at. The end day itself still counts.
  const OccursCase cases[] = {
      {"daily: the start day", daily3, "2025-03-03", true},
      {"daily: every third day", daily3, "2025-03-06", true},
      {"daily: every third day again", daily3, "2025-03-09", true},
      {"daily: between", daily3, "2025-03-04", false},
      {"daily: before the start", daily3, "2025-02-28", false},
      {"daily: the end day itself", daily3_end, "2025-03-06", true},
      {"daily: after the end", daily3_end, "2025-03-09", false},
      {"weekly: Friday of the start's week", mon_fri_2, "2025-03-14", true},
      {"weekly: Monday two weeks on", mon_fri_2, "2025-03-24", true},
      {"weekly: Friday two weeks on", mon_fri_2, "2025-03-28", true},
      {"weekly: Monday before the start", mon_fri_2, "2025-03-10", false},
      {"weekly: Monday of the odd week", mon_fri_2, "2025-03-17", false},
      {"weekly: Friday of the odd week", mon_fri_2, "2025-03-21", false},
      {"weekly: the start day not in the mask", mon_fri_2, "2025-03-12", false},
      {"weekly: Thursday among workdays", workdays, "2025-03-13", true},
      {"weekly: Saturday not a workday", workdays, "2025-03-15", false},
      {"weekly: Sunday not a workday", workdays, "2025-03-16", false},
      {"weekly: Sunday start is week 0", sunday_2, "2025-03-16", true},
      {"weekly: Sunday of week 1", sunday_2, "2025-03-23", false},
      {"weekly: Sunday of week 2", sunday_2, "2025-03-30", true},
      {"weekly: end equal to start", weekly_end, "2025-03-12", true},
      {"weekly: after an end equal to start", weekly_end, "2025-03-19", false},
      {"monthly 31: February falls back to the 28th", day31, "2025-02-28", true},
      {"monthly 31: not the 27th of February", day31, "2025-02-27", false},
      {"monthly 31: March 31st", day31, "2025-03-31", true},
      {"monthly 31: not March 30th", day31, "2025-03-30", false},
      {"monthly 31: April falls back to the 30th", day31, "2025-04-30", true},
      {"monthly 31: not April 29th", day31, "2025-04-29", false},
      {"monthly 31: leap February 29th", day31_leap, "2024-02-29", true},
      {"monthly 31: not leap February 28th", day31_leap, "2024-02-28", false},
      {"monthly 31: the end month", day31_end, "2025-03-31", true},
      {"monthly 31: after the end", day31_end, "2025-04-30", false},
      {"monthly 30 every 2: February skipped", day30_2, "2025-02-28", false},
      {"monthly 30 every 2: March", day30_2, "2025-03-30", true},
      {"monthly 30 every 2: April skipped", day30_2, "2025-04-30", false},
      {"monthly 15 from the 20th: not before the start", day15, "2025-01-15", false},
      {"monthly 15 from the 20th: next month", day15, "2025-02-15", true},
      {"yearly 29: the start", yearly29, "2024-02-29", true},
      {"yearly 29: common year falls back", yearly29, "2025-02-28", true},
      {"yearly 29: not the month after", yearly29, "2025-03-29", false},
      {"yearly 29: next leap year", yearly29, "2028-02-29", true},
      {"yearly 29: not the 28th in a leap year", yearly29, "2028-02-28", false},
      {"yearly 29: 2100 is no leap year", yearly29, "2100-02-28", true},
      {"yearly 29: 2400 is a leap year", yearly29, "2400-02-29", true},
      {"yearly 29: not 2400-02-28", yearly29, "2400-02-28", false},
  };
  for (const auto& c : cases) {
    auto r = rule_occurs_on(c.rule, *parse_ymd(c.day));
    // An error stops the whole table, since there is no value to read; a wrong answer is only
    // recorded and the remaining rows still run.
    ASSERT_TRUE(r.ok()) << c.what;
    EXPECT_EQ(*r, c.occurs) << c.what << " (" << c.day << ")";
  }
}

// A date that cannot be read must surface as an error. Answering false would make a damaged rule
// look like one that merely does not occur that day.
TEST(RuleOccursOn, UnreadableDaysAreErrors) {
  auto bad_start = rule_occurs_on(make_rule("daily", 1, {}, {}, "2025-3-1"), *parse_ymd("2025-03-05"));
  ASSERT_FALSE(bad_start.ok());
  EXPECT_EQ(bad_start.error().text(), "day must be YYYY-MM-DD");
  // The start is readable and before the day asked about, so the error can come only from the end
  // date.
  auto bad_end = rule_occurs_on(make_rule("daily", 1, {}, {}, "2025-03-01", "tomorrow"), *parse_ymd("2025-03-05"));
  ASSERT_FALSE(bad_end.ok());
  EXPECT_EQ(bad_end.error().text(), "day must be YYYY-MM-DD");
}

// The day within the month does not affect the result. 1900 is divisible by 100 but not by 400 and
// has 28 days in February; 2000 is divisible by 400 and has 29.
TEST(LastDayOfMonth, LeapYearsAndMonthLengths) {
  const std::pair<const char*, unsigned> cases[] = {
      {"2024-02-10", 29}, {"2025-02-01", 28}, {"1900-02-15", 28}, {"2000-02-15", 29},
      {"2025-04-30", 30}, {"2025-12-01", 31}, {"2025-01-31", 31},
  };
  for (const auto& [day, days] : cases) EXPECT_EQ(last_day_of_month(*parse_ymd(day)), days) << day;
}

TEST(ValidateRule, FirstFailingCheckIsTheAnswer) {
  struct Case {
    Rule rule;
    const char* message;  // empty: valid
  };
  // The rows sit on both sides of the limits: interval 99 passes while 0 and 100 fail, mask 127
  // (all seven days) passes while 0 and 128 fail, and month day 31 passes while 0 and 32 fail.
  // Fields of another frequency are refused rather than ignored, and the frequency is matched
  // exactly, including case and trailing spaces.
  const Case cases[] = {
      {make_rule("daily", 1, {}, {}, "2025-03-01"), ""},
      {make_rule("weekly", 99, 127, {}, "2025-03-01"), ""},
      {make_rule("monthly", 1, {}, 31, "2025-03-01", "2025-03-01"), ""},
      {make_rule("weekly", 1, 0, {}, "2025-03-01"), "invalid repeat rule"},
      {make_rule("weekly", 1, 128, {}, "2025-03-01"), "invalid repeat rule"},
      {make_rule("weekly", 1, {}, {}, "2025-03-01"), "invalid repeat rule"},
      {make_rule("weekly", 1, 1, 3, "2025-03-01"), "invalid repeat rule"},
      {make_rule("daily", 0, {}, {}, "2025-03-01"), "invalid repeat rule"},
      {make_rule("daily", 100, {}, {}, "2025-03-01"), "invalid repeat rule"},
      {make_rule("daily", 1, {}, 1, "2025-03-01"), "invalid repeat rule"},
      {make_rule("daily", 1, 1, {}, "2025-03-01"), "invalid repeat rule"},
      {make_rule("monthly", 1, {}, 32, "2025-03-01"), "invalid repeat rule"},
      {make_rule("monthly", 1, {}, 0, "2025-03-01"), "invalid repeat rule"},
      {make_rule("monthly", 1, 1, 5, "2025-03-01"), "invalid repeat rule"},
      {make_rule("Weekly", 1, 1, {}, "2025-03-01"), "invalid repeat rule"},
      {make_rule("daily ", 1, {}, {}, "2025-03-01"), "invalid repeat rule"},
      {make_rule("daily", 1, {}, {}, "2025-03-01", "2025-02-28"), "repeat end must be on or after its start"},
      {make_rule("daily", 1, {}, {}, "2025-03-01", "2025-3-1"), "day must be YYYY-MM-DD"},
      // The start day is checked before everything else, the end only after the fields.
      {make_rule("yearly", 0, {}, {}, "2025-3-1"), "day must be YYYY-MM-DD"},
      {make_rule("yearly", 1, {}, {}, "2025-03-01", "2025-02-01"), "invalid repeat rule"},
  };
  for (const auto& c : cases) {
    auto r = validate_rule(c.rule);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(r.ok()) << dump_json(rule_json(c.rule));
    } else {
      ASSERT_FALSE(r.ok()) << dump_json(rule_json(c.rule));
      EXPECT_EQ(r.error().kind(), AppError::Kind::Invalid);
      EXPECT_EQ(r.error().text(), c.message) << dump_json(rule_json(c.rule));
    }
  }
}

// The comparison is on the dumped text, so key order is fixed along with the values. Absent fields
// are written as null, not dropped.
TEST(RuleJson, AllSixKeysAlwaysPresent) {
  EXPECT_EQ(dump_json(rule_json(make_rule("weekly", 2, 17, {}, "2025-03-12"))),
            R"({"freq":"weekly","interval":2,"weekdays":17,"month_day":null,"start_date":"2025-03-12","end_date":null})");
  EXPECT_EQ(dump_json(rule_json(make_rule("monthly", 1, {}, 31, "2025-01-31", "2025-12-31"))),
            R"({"freq":"monthly","interval":1,"weekdays":null,"month_day":31,"start_date":"2025-01-31","end_date":"2025-12-31"})");
}

TEST(ReadRule, ObjectAndArrayFormsAndRefusals) {
  // The unknown key is ignored, and the optional fields left out compare equal to absent ones.
  auto object = read_rule(Json::parse(R"({"freq":"daily","interval":2,"start_date":"2025-03-01","extra":1})"));
  ASSERT_TRUE(object.value) << object.reason;
  EXPECT_EQ(*object.value, make_rule("daily", 2, {}, {}, "2025-03-01"));
  // 4294967295 is the largest u32. Reading accepts it although no month has such a day; the limit
  // of 31 belongs to validate_rule.
  auto array = read_rule(Json::parse(R"(["monthly",1,null,4294967295,"2025-03-01","2025-04-01"])"));
  ASSERT_TRUE(array.value) << array.reason;
  EXPECT_EQ(array.value->month_day, 4294967295u);
  EXPECT_EQ(array.value->end_date, "2025-04-01");

  // Values are never coerced: 1.5 is not rounded and the string "1" is not turned into a number.
  // The array form needs all six elements, even a null end, whereas an object may leave optional
  // keys out.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"interval":1,"start_date":"2025-03-01"})", "missing field `freq`"},
      {R"({"freq":"daily","start_date":"2025-03-01"})", "missing field `interval`"},
      {R"({"freq":"daily","interval":1})", "missing field `start_date`"},
      {R"({"freq":"daily","interval":1.5,"start_date":"2025-03-01"})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"freq":"daily","interval":1,"month_day":-1,"start_date":"2025-03-01"})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"freq":"daily","interval":1,"month_day":4294967296,"start_date":"2025-03-01"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"freq":"daily","interval":1,"weekdays":"1","start_date":"2025-03-01"})",
       "invalid type: string \"1\", expected i64"},
      {R"({"freq":1,"interval":1,"start_date":"2025-03-01"})", "invalid type: integer `1`, expected a string"},
      {R"(["daily",1,null,null,"2025-03-01"])", "invalid length 5, expected struct Rule with 6 elements"},
      {R"("daily")", "invalid type: string \"daily\", expected struct Rule"},
  };
  for (const auto& [text, reason] : refused) {
    auto d = read_rule(Json::parse(text));
    EXPECT_FALSE(d.value) << text;
    EXPECT_EQ(d.reason, reason) << text;
  }
}

}  // namespace
}  // namespace velkin::testing
