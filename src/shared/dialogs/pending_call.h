#pragma once
// A dialog module asks its prompt with the call's arguments in reach of its
// real window: `pending` names them while the window runs, and the outer
// call's (a box shown from within a box) are put back on every way out.
#include "platform/prompts.h"

namespace qor {

template <class Call>
platform::PromptAnswer ask_with_pending_call(const Call*& pending, const Call& call,
                                             const platform::Prompt& prompt) {
  struct Restore {
    const Call*& slot;
    const Call* outer;
    ~Restore() { slot = outer; }
  } restore{pending, pending};
  pending = &call;
  return platform::ask(prompt);
}

}  // namespace qor
