/*
 * Sizes a new layer to the window, or 640 x 960 without a Director.
 */
#include "runtime/scene/Layer.h"

#include "runtime/app/Director.h"

namespace rt {

Layer::Layer() {
    setIgnoreAnchorForPosition(true);
    setContentSize(Director::current() ? Director::current()->winSize() : Size(640, 960));
}

}  // namespace rt
