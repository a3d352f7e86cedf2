// placeholder
#include "user_internal.h"
namespace plat::internal::user {
// Does nothing: the body is empty, so there is nothing to undo.
void RegisterListClasses() {}
}
