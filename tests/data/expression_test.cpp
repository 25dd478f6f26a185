/*
 * Tests the expression evaluator against a fixed station: a DETAIL record of materials, a BATCHING
 * record of targets and actuals, a published nPage and a serial setting, all reached through one
 * expr::Env. Most cases evaluate text through the helpers below, which also check the result's
 * type. Errors go to a scripted handler: each expected message is queued with errors.expect before
 * the evaluation that raises it. The last test uses a handler of its own and only checks that
 * malformed or oversized input is refused rather than breaking evaluation.
 */
#include "data/expr/expression.h"

#include <gtest/gtest.h>

#include <random>

#include "data/cp874.h"
#include "data/expr/named_values.h"
#include "data/settings.h"
#include "fake_tables.h"
#include "support/scripted_errors.h"

namespace blend {
namespace {

// Answers every error with "default" and counts them: for inputs whose only promise is that
// nothing breaks.
class DefaultingErrors : public ErrorHandler {
 public:
  int count = 0;

 protected:
  // Each error is counted and answered with giveUp(); the robustness test only needs the count to
  // end above zero.
  ErrorAnswer handle(const ErrorRecord&) override {
    ++count;
    return ErrorAnswer::giveUp();
  }
};

class Expressions : public ::testing::Test {
 protected:
  Expressions() {
    // The trailing blanks matter: ALLTRIM must strip them to give "ST01", and the refused
    // assignment test expects them unchanged.
    settings.CSERIAL = "ST01   ";
    settings.CFORMAT = "999999.9";
    // AGG4 is blank and AGG6 to AGG8 are empty, so the label template gets an empty material at
    // field 7 while FILLER, from AGG5, lands at field 8.
    tables.open("DETAIL", {{"FORMULA", Value("15-15-15  ")},
                           {"AGG1", Value("UREA      ")},
                           {"AGG2", Value("DAP       ")},
                           {"AGG3", Value("MOP       ")},
                           {"AGG4", Value("          ")},
                           {"AGG5", Value("FILLER    ")},
                           {"AGG6", Value("")},
                           {"AGG7", Value("")},
                           {"AGG8", Value("")}});
    // A leap day, so the label's date field reads 20240229.
    test::FakeTables::Record batch{{"DATE", Value(Date::fromYmd(2024, 2, 29))},
                                   {"TIME", Value("13:05:09")},
                                   {"ITEM", Value("0007")},
                                   {"AMOUNT", Value(Number{1000, 2, 10})}};
    // TARGET1 201 gives 2 + TARGET1 = 203 in the assignment test, and 201.00 overflows a
    // five-character label field; TARGET8 99.996 rounds to 100.00 and overflows too.
    const double targets[] = {201, 330, 253, 0, 216, 0, 0, 99.996};
    // The actuals sum to 201.4 + 329.8 + 253 + 216.25 = 1000.45, the total at the start of the
    // display line.
    const double actuals[] = {201.4, 329.8, 253, 0, 216.25, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
      batch["TARGET" + std::to_string(i + 1)] = Value(Number{targets[i], 2});
      batch["ACTUAL" + std::to_string(i + 1)] = Value(Number{actuals[i], 2});
    }
    tables.open("BATCHING", batch);
    tables.select("BATCHING");
    // nPage is published as 3: M->nPage + nPage gives 6, and it must still be 3 after the refused
    // assignment.
    names.set("nPage", Value(3));
  }

  Value eval(std::string_view text) { return evaluateText(text, env); }
  // On a wrong type the expectation fails and a sentinel ("" here, -12345 or false below) is
  // returned, so the caller's comparison fails as well and shows what came back.
  std::string text(std::string_view source) {
    const Value v = eval(source);
    EXPECT_TRUE(v.isText()) << source;
    return v.isText() ? v.text() : std::string();
  }
  double number(std::string_view source) {
    const Value v = eval(source);
    EXPECT_TRUE(v.isNumber()) << source;
    return v.isNumber() ? v.number() : -12345;
  }
  bool logical(std::string_view source) {
    const Value v = eval(source);
    EXPECT_TRUE(v.isLogical()) << source;
    return v.isLogical() && v.logical();
  }

  Settings settings;
  test::FakeTables tables;
  NamedValues names{&settings};
  test::ScriptedErrors errors;
  test::ManualClock clock;
  expr::Env env{errors, &tables, &names, &clock, &settings};
};

// "=" is true when the right text is a prefix of the left, so any text equals ''; "==" wants both
// texts whole and equal. "$" finds the left text inside the right, but '' is in nothing.
TEST_F(Expressions, ComparisonsOfTextArePrefixComparisons) {
  const struct {
    const char* source;
    bool result;
  } cases[] = {
      {"'ABC' = 'AB'", true},    {"'AB' = 'ABC'", false},  {"'ABC' == 'AB'", false},
      {"'AB' == 'AB'", true},    {"'ABC' = ''", true},     {"'' = 'A'", false},
      {"'ABC' >= 'AB'", true},   {"'ABC' > 'AB'", false},  {"'AB' < 'ABC'", true},
      {"'ABD' > 'ABC'", true},   {"'ABC' != 'AB'", false}, {"'ABC' <> 'ABD'", true},
      {"'AB' # 'AB'", false},    {"'B' $ 'ABC'", true},    {"'' $ 'ABC'", false},
      {"'abc' $ 'ABC'", false},  {"1 = 1.0", true},        {"2 < 10", true},
      {"CTOD('') < CTOD('01/01/1970')", true},             {".F. < .T.", true},
      {"EMPTY(CTOD('01/01/7440737095516150'))", true},  // no year, and no overflow on the way
      {"NIL = NIL", true},       {"'\xA1' > 'z'", true},  // bytes compare unsigned
  };
  for (const auto& c : cases) EXPECT_EQ(logical(c.source), c.result) << c.source;
}

// -2 ** 2 = 4 shows unary minus binding before power; 2 ^ 3 ^ 2 = 64 is (2 ^ 3) ^ 2, power taken
// from the left; -7 % 3 = -1 keeps the dividend's sign; dividing by zero gives 0.
TEST_F(Expressions, OperatorsFollowTheirRanks) {
  const struct {
    const char* source;
    double result;
  } cases[] = {
      {"2 + 3 * 4", 14},     {"(2 + 3) * 4", 20},  {"-2 ** 2", 4},     {"2 ^ 3 ^ 2", 64},
      {"10 - 4 - 3", 3},     {"7 % 3", 1},         {"-7 % 3", -1},     {"1 / 4", 0.25},
      {"5 / 0", 0},          {"5 % 0", 0},         {"--3", 3},         {"+4", 4},
      {"CTOD('01/03/2024') - CTOD('28/02/2024')", 2},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(number(c.source), c.result) << c.source;
  EXPECT_TRUE(logical(".NOT. 1 = 2"));
  EXPECT_TRUE(logical("!.F. .AND. .T. .OR. .F."));
  EXPECT_TRUE(logical(".T. .OR. .F. .AND. .F."));  // .AND. binds tighter
  EXPECT_TRUE(errors.seen.empty()) << "division by zero is settled without a word";
}

TEST_F(Expressions, TextAndDateArithmetic) {
  // Subtraction moves the left operand's trailing blanks to the end: "ab  " - "cd" gives "abcd  ".
  EXPECT_EQ(text("'ab  ' - 'cd'"), "abcd  ");
  EXPECT_EQ(text("'ab' + 'cd'"), "abcd");
  // 2024 is a leap year, so 28/02 plus one is 29/02; in 2023 it is 01/03, and a number may stand
  // on either side of the date.
  EXPECT_EQ(text("DTOC(CTOD('28/02/2024') + 1)"), "29/02/2024");
  EXPECT_EQ(text("DTOC(1 + CTOD('28/02/2023'))"), "01/03/2023");
  EXPECT_EQ(text("DTOS(CTOD('01/01/2025') - 1)"), "20241231");
}

// NOSUCH() and UNKNOWN would raise errors nobody expects, so each passes only if the undecided
// side is never evaluated.
TEST_F(Expressions, OnlyTheDecidingOperandIsEvaluated) {
  EXPECT_FALSE(logical(".F. .AND. NOSUCH()"));
  EXPECT_TRUE(logical(".T. .OR. NOSUCH()"));
  EXPECT_EQ(text("IIF(1 > 2, NOSUCH(), 'b')"), "b");
  EXPECT_EQ(text("IF(.T., 'a', UNKNOWN)"), "a");
}

// A bare name is first a field of the selected table, then a setting or published value; M-> skips
// fields.
TEST_F(Expressions, NamesResolveToFieldsThenNamedValues) {
  EXPECT_EQ(text("ITEM"), "0007");                  // bare name: the current table
  EXPECT_EQ(text("detail->formula"), "15-15-15  ");  // alias and field without regard to case
  EXPECT_EQ(text("alltrim(cSerial)"), "ST01");      // a setting
  EXPECT_DOUBLE_EQ(number("M->nPage + nPage"), 6);  // a published value
  EXPECT_EQ(text("ALLTRIM(STR(AMOUNT))"), "1000.00");
  names.set("aList", Value(Array{Value("x"), Value("y")}));
  EXPECT_EQ(text("aList[2]"), "y");
  EXPECT_DOUBLE_EQ(number("LEN(aList)"), 2);
}

// Each case queues its exact message first; the numeric code tells the operator and argument
// apart.
TEST_F(Expressions, RuntimeErrorsReachTheHandlerWithTheirText) {
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"NOSUCH", "Error BASE/1003  Variable does not exist: NOSUCH"},
      {"WDATA->NUMBER", "Error BASE/1002  Alias does not exist: WDATA"},
      {"DETAIL->NOFIELD", "Error BASE/1003  Variable does not exist: DETAIL->NOFIELD"},
      {"NOFUNC(1)", "Error BASE/1001  Undefined function: NOFUNC"},
      {"1 + 'a'", "Error BASE/1081  Argument error: +"},
      {"'a' * 2", "Error BASE/1083  Argument error: *"},
      {"SUBSTR(5, 1)", "Error BASE/1099  Argument error: SUBSTR"},
      {".NOT. 5", "Error BASE/1077  Argument error: .NOT."},
      {"IIF(1, 2, 3)", "Error BASE/1066  Argument error: IIF"},
      {"1 = 'a'", "Error BASE/1071  Argument error: ="},
  };
  for (const auto& c : cases) {
    errors.expect(c.message);
    EXPECT_TRUE(eval(c.source).isNil()) << c.source << ": a defaulted error yields NIL";
  }
  ASSERT_EQ(errors.seen.size(), std::size(cases));
  // seen[4] is the error of 1 + 'a': it allows a retry and a default, and carries both operands as
  // its arguments.
  EXPECT_TRUE(errors.seen[4].canRetry && errors.seen[4].canDefault);
  ASSERT_TRUE(errors.seen[4].args.has_value());
  EXPECT_EQ(errors.seen[4].args->size(), 2u);
}

// A retry evaluates LATER again, still undefined, so a second error comes, and its substitute
// takes the name's place.
TEST_F(Expressions, TheHandlersAnswerIsUsed) {
  errors.expect("Variable does not exist", ErrorAnswer::retry());
  errors.expect("Variable does not exist", ErrorAnswer::substitute(Value("stand-in")));
  EXPECT_EQ(text("'<' + LATER + '>'"), "<stand-in>");
}

// The empty source is an error too, as is assignment to anything but a plain or M-> name; an
// invalid expression evaluates to NIL.
TEST_F(Expressions, SyntaxErrorsAreReportedWhenCompiled) {
  for (const char* bad :
       {"(1 + 2", "1 +", "'open", "SUBSTR('a', 1", "a[1", "1 2", "@", ")", "x->", "f(1,,", "",
        "1 := 2", "x->y := 1", "a :=", "a : 1", "(a) := 1", "a = b := 1"}) {
    errors.expect("Syntax error");
    const Expression e = Expression::compile(bad, errors);
    EXPECT_FALSE(e.valid()) << bad;
    EXPECT_TRUE(e.evaluate(env).isNil());
  }
}

// Inline assignment sets only the named values the caller lets expressions set, and nothing
// where it lets none; its value is the value assigned.
TEST_F(Expressions, AnAssignmentSetsOnlyWhatTheCallerAllows) {
  names.set("CEJECT", Value("N"));
  // Allowed names match without regard to case: cEject lets CEJECT be set.
  names.allowAssignment("cEject");
  names.allowAssignment("CSUMTAR");
  names.allowAssignment("CSUMACT");
  env.assignable = &names;
  EXPECT_EQ(text("cEject := 'Y'"), "Y");
  EXPECT_EQ(names.get("CEJECT")->text(), "Y");
  EXPECT_EQ(text("'', M->CEJECT := 'Z'"), "");  // a list: every item runs, the first counts
  EXPECT_EQ(names.get("CEJECT")->text(), "Z");
  // := groups from the right: CSUMACT gets 203 first, then CSUMTAR gets that value.
  EXPECT_DOUBLE_EQ(number("CSUMTAR := CSUMACT := 2 + TARGET1"), 203);  // from the right
  EXPECT_DOUBLE_EQ(names.get("CSUMACT")->number(), 203);
  EXPECT_TRUE(logical("(CSUMTAR := 1) = 1 .AND. CSUMTAR + 1 = 2"));
  EXPECT_EQ(text("IIF(.F., CEJECT := 'no', CEJECT := 'yes')"), "yes");  // the chosen side only
  EXPECT_EQ(names.get("CEJECT")->text(), "yes");
  // With CEJECT "yes", "=" is a prefix comparison, so 'yes' = 'y' is true.
  EXPECT_TRUE(logical("CEJECT = 'y'"));  // a comparison is still one

  // Not allowed: a published value, a setting, a field, an unknown name; then no scope at all.
  for (const char* source : {"nPage := 9", "CSERIAL := 'x'", "ITEM := '1'", "NEWNAME := 1"}) {
    errors.expect("Error BASE/1003  Variable cannot be assigned");
    EXPECT_TRUE(eval(source).isNil()) << source;
  }
  // None of the refused assignments changed anything, nor created NEWNAME.
  EXPECT_DOUBLE_EQ(names.get("NPAGE")->number(), 3);
  EXPECT_EQ(names.get("CSERIAL")->text(), "ST01   ");
  EXPECT_FALSE(names.get("NEWNAME"));
  env.assignable = nullptr;
  // With no assignable scope even CEJECT, allowed above, is refused and keeps "yes".
  errors.expect("Variable cannot be assigned: CEJECT");
  EXPECT_TRUE(eval("CEJECT := 'Q'").isNil());
  EXPECT_EQ(names.get("CEJECT")->text(), "yes");
}

// evaluate() gives the first item, "0007"; evaluateList() gives all three.
TEST_F(Expressions, ListsEvaluateEveryItemAndGiveTheFirst) {
  const Expression e = Expression::compile("ITEM, 1 + 1, 'x'", errors);
  EXPECT_EQ(e.evaluate(env).text(), "0007");
  const std::vector<Value> all = e.evaluateList(env);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_DOUBLE_EQ(all[1].number(), 2);
}

TEST_F(Expressions, TheTableStateFunctionsReadTheCurrentTable) {
  tables.currentState = {true, 7, 12, false, true, true};
  EXPECT_TRUE(logical("DELETED() .AND. BOF() .AND. FOUND() .AND. !EOF()"));
  // RECNO() 7 and RECCOUNT() 12 give 7 * 100 + 12 = 712.
  EXPECT_DOUBLE_EQ(number("RECNO() * 100 + RECCOUNT()"), 712);
}

TEST_F(Expressions, TheShippedLabelAndDisplayTemplatesGiveTheirLayouts) {
  // No MAIN.INI exists there, so the shipped default templates are what gets evaluated.
  const Settings defaults = loadSettings("/nonexistent-dir/MAIN.INI");

  const std::string label = text(defaults.CBARDATA);
  std::vector<std::string> fields;
  // The last field has no bar after it: find gives npos and substr takes the rest of the label.
  for (size_t start = 0;;) {
    const size_t bar = label.find('|', start);
    fields.push_back(label.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // Station, formula, date, time, eight materials, eight targets: 19 separators.
  ASSERT_EQ(fields.size(), 20u) << label;
  EXPECT_EQ(fields[0], "ST01");
  EXPECT_EQ(fields[1], "15-15-15");
  EXPECT_EQ(fields[2], "20240229");
  EXPECT_EQ(fields[3], "13:05:09");
  EXPECT_EQ(fields[4], "UREA");
  EXPECT_EQ(fields[7], "");
  EXPECT_EQ(fields[8], "FILLER");
  EXPECT_EQ(fields[12], "*****");  // 201.00 does not fit 5 characters
  EXPECT_EQ(fields[15], "0.00");
  EXPECT_EQ(fields[19], "*****");  // 99.996 rounds to 100.00

  const std::string line = text(defaults.CRMTDATA);
  ASSERT_EQ(line.size(), 73u);
  EXPECT_EQ(line[0], '\x02');
  // 1000.45 is the sum of the actuals; each of the following nine fields takes 7 characters: 1 + 9
  // * 7 + 9 = 73.
  EXPECT_EQ(line.substr(1, 7), "1000.45");
  EXPECT_EQ(line.substr(8, 7), " 201.40");
  EXPECT_EQ(line.substr(36, 7), " 216.25");
  EXPECT_EQ(line.substr(64, 9), "   0007\r\n");
}

TEST(ExpressionRobustness, BadInputNeverBreaksTheEvaluator) {
  DefaultingErrors errors;
  NamedValues names;
  names.allowAssignment("x");
  test::FakeTables tables;
  // The sixth argument lets assignments reach names, so x := chains parse as assignments.
  expr::Env env{errors, &tables, &names, nullptr, nullptr, &names};

  // Nesting far deeper than any template is refused, not recursed into.
  const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_FALSE(Expression::compile(deep, errors).valid());
  std::string chain = "1";
  for (int i = 0; i < 3000; ++i) chain += "+1";
  EXPECT_FALSE(Expression::compile(chain, errors).valid());
  EXPECT_FALSE(Expression::compile(std::string(10000, '-') + "1", errors).valid());
  std::string assignments;
  for (int i = 0; i < 3000; ++i) assignments += "x := ";
  EXPECT_FALSE(Expression::compile(assignments + "1", errors).valid());
  // The 200 MB result is refused and yields NIL.
  EXPECT_TRUE(evaluateText("LEN(REPLICATE('ab', 100000000))", env).isNil());

  // A fixed seed makes every run try the same sources; every third one is raw bytes, the rest come
  // from the grammar's own characters.
  std::mt19937 random(7);
  const std::string alphabet = "()[]+-*/%^=<>!#$.,'\"ANOTRDFx19 \xA1->:";
  for (int i = 0; i < 3000; ++i) {
    std::string source;
    const int length = static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k)
      source += (i % 3 == 0) ? static_cast<char>(random() % 256)
                             : alphabet[random() % alphabet.size()];
    evaluateText(source, env);
  }
  EXPECT_GT(errors.count, 0);
}

}  // namespace
}  // namespace blend
