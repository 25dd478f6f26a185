#include "expression_keys.h"

#include "data/expr/expression.h"
#include "data/format.h"
#include "workspace.h"

namespace blend {
namespace {

class CompiledKey : public KeyExpression {
 public:
  CompiledKey(Expression expression, Workspace& workspace, ErrorHandler& errors,
              const NamedValues* names)
      : expression_(std::move(expression)), workspace_(workspace), errors_(errors), names_(names) {}

  std::string key(Table& table) override {
    const std::unique_ptr<TableScope> scope = workspace_.scopeFor(table);
    Counting counting(errors_);
    expr::Env env{counting, scope.get(), names_};
    const Value value = expression_.evaluate(env);
    failed_ = counting.count > 0;
    // Keys are text; a key written as a number or date still orders by its text form.
    return value.isText() ? value.text() : displayText(value);
  }

  bool failed() const override { return failed_; }

 private:
  // Passes every error on and counts those that needed the operator (a division by zero, which
  // gives 0, is no failure of the key).
  class Counting : public ErrorHandler {
   public:
    explicit Counting(ErrorHandler& inner) : inner_(inner) {}
    int count = 0;

   protected:
    ErrorAnswer handle(const ErrorRecord& error) override {
      ++count;
      return inner_.raise(error);
    }

   private:
    ErrorHandler& inner_;
  };

  bool failed_ = false;
  Expression expression_;
  Workspace& workspace_;
  ErrorHandler& errors_;
  const NamedValues* names_;
};

}  // namespace

KeyCompiler expressionKeys(Workspace& workspace, ErrorHandler& errors, const NamedValues* names) {
  return [&workspace, &errors, names](std::string_view text,
                                      Table&) -> std::unique_ptr<KeyExpression> {
    Expression expression = Expression::compile(text, errors);
    if (!expression.valid()) return nullptr;
    return std::make_unique<CompiledKey>(std::move(expression), workspace, errors, names);
  };
}

}  // namespace blend
