#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include "app/ui/kit/DesignSystem/ContrastPreferences.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

DSHaptics& LiquidControlServices::hapticsOrShared() const
{
    return haptics ? *haptics : DSHaptics::shared();
}

const MotionPreferences& LiquidControlServices::motionOrShared() const
{
    return motion ? *motion : MotionPreferences::shared();
}

MainExecutor& LiquidControlServices::executorOrShared() const
{
    return executor ? *executor : MainExecutor::shared();
}

const ContrastPreferences& LiquidControlServices::contrastOrShared() const
{
    return contrast ? *contrast : ContrastPreferences::shared();
}

}
