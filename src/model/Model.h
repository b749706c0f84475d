#pragma once

// The plan and card stores: the plan file tav.json and the account names (TavConfig, ConfigStore), the board's cards
// (ProjectCard, CardsStore), the card summaries the tools write (CardSummary), and the colour parser (Color).
#include "model/CardSummary.h"
#include "model/CardsFile.h"
#include "model/CardsStore.h"
#include "model/Color.h"
#include "model/ConfigStore.h"
#include "model/ProjectCard.h"
#include "model/TavConfig.h"
