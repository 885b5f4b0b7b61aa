// The batch commands' names for the one planner of a new order, which the set core in levels/ holds.
#pragma once
#include "levels/set_plan.h"

namespace batch {

using levels::CommonLevels;
using levels::OrderPlan;
using levels::PlanMove;
using levels::PlanOrder;
using levels::PlanReorder;
using levels::PlanSwap;
using levels::SetImage;

}  // namespace batch
