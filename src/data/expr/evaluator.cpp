/*
 * Evaluates a compiled tree recursively by node index. eval handles literals, comma lists and the
 * logical and unary operators itself, and hands each other node kind to its own helper; lookups go
 * through the Env's tables, named values and assignable values. Every failure goes to raiseError,
 * which asks the Env's error handler. Each step sits in a loop, so a retry answer redoes the step,
 * usually evaluating its operands again, while a default or value answer ends it with NIL or the
 * substitute. Over-long text results and non-finite numbers are refused the same way.
 */
#include "evaluator.h"

#include <cmath>

#include "data/table_scope.h"
#include "named_values.h"

namespace blend::expr {
namespace {

struct OperatorInfo {
  const char* text;
  int subCode;
};

// Gives the operator text and sub-code that each argument error reports for that operator; tokens
// without an entry report "?" and 1000.
OperatorInfo operatorInfo(Tok op) {
  switch (op) {
    case Tok::Plus: return {"+", 1081};
    case Tok::Minus: return {"-", 1082};
    case Tok::Star: return {"*", 1083};
    case Tok::Slash: return {"/", 1084};
    case Tok::Percent: return {"%", 1085};
    case Tok::Power: return {"**", 1088};
    case Tok::ExactEq: return {"==", 1070};
    case Tok::Eq: return {"=", 1071};
    case Tok::NotEq: return {"<>", 1072};
    case Tok::Less: return {"<", 1073};
    case Tok::LessEq: return {"<=", 1074};
    case Tok::Greater: return {">", 1075};
    case Tok::GreaterEq: return {">=", 1076};
    case Tok::Dollar: return {"$", 1109};
    case Tok::And: return {".AND.", 1078};
    case Tok::Or: return {".OR.", 1079};
    case Tok::Not: return {".NOT.", 1077};
    default: return {"?", 1000};
  }
}

// Text results longer than this are refused: a template cannot need them, and a stray
// REPLICATE must not take the station's memory.
constexpr size_t kMaxText = 1 << 20;

}  // namespace

// Every error is offered with both retry and default allowed. Only an answer of kind Value gives a
// substitute, any other answer yields NIL, and retry is set only for a Retry answer.
Value raiseError(Env& env, int genCode, int subCode, std::string description,
                 std::string operation, std::vector<Value> args, bool& retry) {
  ErrorRecord error;
  error.genCode = genCode;
  error.subsystem = "BASE";
  error.subCode = subCode;
  error.description = std::move(description);
  error.operation = std::move(operation);
  if (!args.empty()) error.args = std::move(args);
  error.canRetry = true;
  error.canDefault = true;
  const ErrorAnswer answer = env.errors.raise(error);
  retry = answer.kind == ErrorAnswer::Kind::Retry;
  return answer.kind == ErrorAnswer::Kind::Value ? answer.value : Value();
}

Value Evaluator::eval(int index) {
  const Node& node = tree_.nodes[index];
  switch (node.kind) {
    case NodeKind::Literal:
      return node.value;
    case NodeKind::Name:
      return name(node);
    case NodeKind::Field:
      return field(node);
    case NodeKind::Memvar:
      return memvar(node);
    case NodeKind::Element:
      return element(node);
    case NodeKind::Call:
      return call(node);
    case NodeKind::Assign:
      return assign(node);
    case NodeKind::Binary:
      return binary(node);
    // Each item is evaluated in order for its side effects, such as inline assignments, but only
    // the first item's value is kept.
    case NodeKind::List: {
      Value first;
      for (size_t i = 0; i < node.children.size(); ++i) {
        Value v = eval(node.children[i]);
        if (i == 0) first = std::move(v);
      }
      return first;
    }
    case NodeKind::And:
    case NodeKind::Or: {
      const bool isAnd = node.kind == NodeKind::And;
      // The left operand alone decides when it is false for .AND. or true for .OR., and the right
      // is then never evaluated. Otherwise the result is the right operand itself, which must also
      // be logical. A retry starts over at the left operand.
      for (;;) {
        const Value left = eval(node.children[0]);
        if (left.isLogical()) {
          if (left.logical() != isAnd) return Value(!isAnd);  // decided by the left operand
          const Value right = eval(node.children[1]);
          if (right.isLogical()) return right;
          bool retry;
          Value v = raiseError(env_, errc::kArgument, operatorInfo(isAnd ? Tok::And : Tok::Or).subCode,
                               "Argument error", operatorInfo(isAnd ? Tok::And : Tok::Or).text,
                               {left, right}, retry);
          if (!retry) return v;
          continue;
        }
        bool retry;
        Value v = raiseError(env_, errc::kArgument, operatorInfo(isAnd ? Tok::And : Tok::Or).subCode,
                             "Argument error", operatorInfo(isAnd ? Tok::And : Tok::Or).text, {left},
                             retry);
        if (!retry) return v;
      }
    }
    case NodeKind::Not:
    case NodeKind::Negate:
    case NodeKind::Plus:
      for (;;) {
        const Value v = eval(node.children[0]);
        if (node.kind == NodeKind::Not && v.isLogical()) return Value(!v.logical());
        if (node.kind != NodeKind::Not && v.isNumber()) {
          if (node.kind == NodeKind::Plus) return v;
          // Only the value is negated; whatever else numberWithDecimals carries is kept in the
          // result.
          Number n = v.numberWithDecimals();
          n.value = -n.value;
          return Value(n);
        }
        bool retry;
        const Tok op = node.kind == NodeKind::Not ? Tok::Not : Tok::Minus;
        // Unary minus and unary plus both report the same operator text, "-".
        Value answer = raiseError(env_, errc::kArgument, node.kind == NodeKind::Not ? 1077 : 1080,
                                  "Argument error", operatorInfo(op).text, {v}, retry);
        if (!retry) return answer;
      }
  }
  return {};
}

Value Evaluator::binary(const Node& node) {
  // Both operands are evaluated anew on each pass, so a retry repeats any assignment inside them.
  for (;;) {
    const Value a = eval(node.children[0]);
    const Value b = eval(node.children[1]);
    Value result;
    bool divideByZero = false;
    bool retry = false;
    const OperatorInfo info = operatorInfo(node.op);
    // A zero divisor is recognised only when applyBinary answers true with the flag set; the
    // result is not used in that case.
    if (applyBinary(node.op, a, b, result, divideByZero)) {
      if (!divideByZero) {
        // A result that succeeded can still be refused: text over kMaxText (1,048,576 bytes), or a
        // number that is infinite or NaN, such as a power that overflows a double.
        if (result.isText() && result.text().size() > kMaxText)
          result = raiseError(env_, 3, 1209, "String overflow", info.text, {}, retry);
        else if (result.isNumber() && !std::isfinite(result.number()))
          result = raiseError(env_, 4, 1209, "Numeric overflow", info.text, {a, b}, retry);
        if (!retry) return result;
        continue;
      }
      result = raiseError(env_, errc::kZeroDivide, 1340, "Zero divisor", info.text, {a, b}, retry);
    } else {
      result = raiseError(env_, errc::kArgument, info.subCode, "Argument error", info.text, {a, b},
                          retry);
    }
    if (!retry) return result;
  }
}

Value Evaluator::call(const Node& node) {
  for (;;) {
    bool retry = false;
    if (!node.function) {
      Value v = raiseError(env_, errc::kNoFunction, 1001, "Undefined function", node.name, {},
                           retry);
      if (!retry) return v;
      continue;
    }
    // The lazy entry is evaluated here rather than through a body, so an unchosen branch that
    // holds an error or an assignment has no effect.
    if (node.function->lazy) {
      // IIF(c, a, b): only the chosen operand is evaluated.
      if (node.children.size() != 3) {
        Value v = raiseError(env_, errc::kArgument, 1066, "Argument error", "IIF", {}, retry);
        if (!retry) return v;
        continue;
      }
      const Value condition = eval(node.children[0]);
      if (condition.isLogical()) return eval(node.children[condition.logical() ? 1 : 2]);
      Value v = raiseError(env_, errc::kArgument, 1066, "Argument error", "IIF", {condition}, retry);
      if (!retry) return v;
      continue;
    }
    std::vector<Value> args;
    args.reserve(node.children.size());
    // All arguments are evaluated left to right before the body runs, even when the body then
    // rejects them.
    for (int child : node.children) args.push_back(eval(child));
    Value result;
    if (node.function->body(Call{args, env_}, result)) {
      if (!(result.isText() && result.text().size() > kMaxText)) return result;
      result = raiseError(env_, 3, 1209, "String overflow", node.function->name, {}, retry);
    } else {
      // A body answering false means its arguments did not suit it, and they are passed on to the
      // handler.
      result = raiseError(env_, errc::kArgument, 1099, "Argument error", node.function->name,
                          std::move(args), retry);
    }
    if (!retry) return result;
  }
}

Value Evaluator::name(const Node& node) {
  for (;;) {
    Value v;
    // A field of the current table wins over a named value of the same name; the named values are
    // asked only when no field matches.
    if (env_.tables && env_.tables->field("", node.name, v) == TableScope::Lookup::Found) return v;
    if (env_.names)
      if (auto named = env_.names->get(node.name)) return *named;
    bool retry;
    v = raiseError(env_, errc::kNoVariable, 1003, "Variable does not exist", node.name, {}, retry);
    if (!retry) return v;
  }
}

Value Evaluator::field(const Node& node) {
  for (;;) {
    Value v;
    const TableScope::Lookup found =
        env_.tables ? env_.tables->field(node.alias, node.name, v) : TableScope::Lookup::NoAlias;
    if (found == TableScope::Lookup::Found) return v;
    bool retry;
    if (found == TableScope::Lookup::NoField)
      v = raiseError(env_, errc::kNoVariable, 1003, "Variable does not exist",
                     node.alias + "->" + node.name, {}, retry);
    else
      v = raiseError(env_, errc::kNoAlias, 1002, "Alias does not exist", node.alias, {}, retry);
    if (!retry) return v;
  }
}

Value Evaluator::memvar(const Node& node) {
  for (;;) {
    if (env_.names)
      if (auto named = env_.names->get(node.name)) return *named;
    bool retry;
    Value v =
        raiseError(env_, errc::kNoVariable, 1003, "Variable does not exist", node.name, {}, retry);
    if (!retry) return v;
  }
}

Value Evaluator::element(const Node& node) {
  for (;;) {
    const Value array = eval(node.children[0]);
    const Value index = eval(node.children[1]);
    bool retry;
    Value v;
    if (array.isArray() && index.isNumber()) {
      // The index is truncated toward zero and is 1-based: 2.9 reads element 2, array()[1].
      // Anything below 1, including 0.5, or above the size is a bound error.
      const double i = std::trunc(index.number());
      if (i >= 1 && i <= static_cast<double>(array.array().size()))
        return array.array()[static_cast<size_t>(i) - 1];
      v = raiseError(env_, errc::kBound, 1132, "Bound error", "array access", {array, index},
                     retry);
    } else {
      v = raiseError(env_, errc::kArgument, 1068, "Argument error", "array access", {array, index},
                     retry);
    }
    if (!retry) return v;
  }
}

// The value is worked out once; a retry tries the assignment again with it. The expression's
// value is what was assigned.
Value Evaluator::assign(const Node& node) {
  const Value value = eval(node.children[0]);
  for (;;) {
    // Without assignable values every assignment fails. When the handler answers default, the
    // expression yields NIL rather than the computed value.
    if (env_.assignable && env_.assignable->assign(node.name, value)) return value;
    bool retry;
    Value v = raiseError(env_, errc::kNoVariable, 1003, "Variable cannot be assigned", node.name,
                         {value}, retry);
    if (!retry) return v;
  }
}

}  // namespace blend::expr
