// What the models share in telling their views: a hook left unset is simply not called.
#pragma once

namespace vexa {

template <typename Hook>
void tell(const Hook& hook) {
    if (hook) {
        hook();
    }
}

}  // namespace vexa
