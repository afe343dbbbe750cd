// The flow layout: items keep their size hints, wrap to a new line where the width runs out, and
// the layout's margins and gap count in the height it asks for.
#include "app/ui/flow_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

struct FlowCase {
    const char *name;
    int width;
    QMargins margins;
    QList<QPoint> expectedPositions;
    int expectedHeight;
};

class FlowLayoutTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowLayoutTest, WrapsItemsWithinTheWidth)
{
    const FlowCase &c = GetParam();
    QWidget box;
    auto *flow = new FlowLayout(&box, 10);
    flow->setContentsMargins(c.margins);
    QList<QWidget *> items;
    for (int i = 0; i < 3; ++i) {
        auto *item = new QWidget(&box);
        item->setFixedSize(60, 20 + 10 * i);
        flow->addWidget(item);
        items.append(item);
    }

    EXPECT_EQ(flow->heightForWidth(c.width), c.expectedHeight);
    flow->setGeometry(QRect(0, 0, c.width, c.expectedHeight));
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->pos(), c.expectedPositions[i]) << "item " << i;
        EXPECT_EQ(items[i]->size(), QSize(60, 20 + 10 * i)) << "item " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, FlowLayoutTest,
    ::testing::Values(
        // 60 + 10 + 60 + 10 + 60 = 200: exactly one line.
        FlowCase{"OneLine", 200, {}, {{0, 0}, {70, 0}, {140, 0}}, 40},
        // One pixel short: the third item starts a line under the tallest of the first.
        FlowCase{"Wraps", 199, {}, {{0, 0}, {70, 0}, {0, 40}}, 80},
        // Narrower than one item: each item takes a line of its own rather than vanishing.
        FlowCase{"NarrowerThanAnItem", 40, {}, {{0, 0}, {0, 30}, {0, 70}}, 110},
        // Margins shrink the line and add to the height.
        FlowCase{"Margins", 219, QMargins(5, 4, 15, 6), {{5, 4}, {75, 4}, {5, 44}}, 90}),
    [](const ::testing::TestParamInfo<FlowCase> &flowCase) { return std::string(flowCase.param.name); });

} // namespace
