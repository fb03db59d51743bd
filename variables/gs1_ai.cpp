/*
 * Holds the table of GS1 application identifiers and two helpers that work on it. Every table line
 * goes through row, which derives the data length of a fixed-length identifier from its format
 * text, so that length is written only once. FindAIDef turns an identifier number into its table
 * entry or null, and NeedsSeparatorAfter accepts that result as it is, null included, to tell
 * whether a separator must follow the data. The table is const and has static storage, so an
 * entry's address stays valid for the whole run and nobody has to free it.
 */
#include "variables/gs1_ai.h"

#include <iterator>

namespace {

// The leading number of a format text ("18 numeric digits" -> 18).
constexpr int leadingNumber(const char* text)
{
    // Starting from 0 means that a text without a leading digit gives 0. That is also the value
    // row stores for a variable length, so the format of a fixed-length identifier has to begin
    // with its digit count, not with a word.
    int n = 0;
    // For "18 numeric digits" n goes from 0 to 1 and then to 1 * 10 + 8 = 18, and the space ends
    // the loop. The terminating zero lies below '0', so a text of digits alone, or an empty one,
    // ends it too. The text must not be null, and the number has to fit an int.
    for (; *text >= '0' && *text <= '9'; ++text)
        n = n * 10 + (*text - '0');
    // Only the first run of digits counts. "6 numeric digits (YYMMDD)" gives 6, whatever follows,
    // while a range such as "1..20 alphanumeric characters" stops at the first dot and gives 1,
    // the lower bound. That is no usable length, which is why row asks for the number only when
    // the length is fixed.
    return n;
}

// Five ints in a row follow the two names, and the compiler cannot tell them apart, so a swapped
// pair in a table line goes unnoticed. Take care with their order: 402 has 1, 1, 0, 0, 1, a fixed
// length with a separator after it, no decimal point and a check digit; 310 has 1, 0, 1, 3, 0, a
// fixed length without a separator, with a decimal point and three decimals by default.
// fixedLength is a flag, not the length itself.
constexpr tagAIDEF row(int ai, const char* description, const char* shortName, int fixedLength,
                       int fnc1After, int decimalPoint, int defaultDecimals, int checkDigit,
                       const char* sample, const char* format)
{
    // The values are matched to the members of tagAIDEF by position, so a member added or moved
    // there has to be added or moved here as well. The last value is the derived one: 402 with "17
    // numeric digits" gets 17, while 10 with "1..20 alphanumeric characters" gets 0 because its
    // flag is 0. A 0 therefore stands for a length that varies, and the limits of such an
    // identifier are found only in its format text. Being constexpr, the function lets the table
    // be built from literals at compile time.
    return {ai,
            description,
            shortName,
            fixedLength,
            fnc1After,
            decimalPoint,
            defaultDecimals,
            checkDigit,
            sample,
            format,
            fixedLength ? leadingNumber(format) : 0};
}

} // namespace

// clang-format off
const tagAIDEF theAIDefTable[] = {
    row(0, "Serial Shipping Container Code (SSCC)", "SSCC", 1, 0, 0, 0, 1, "012345678123456788", "18 numeric digits"),
    row(1, "Global Trade Item Number (GTIN)", "GTIN", 1, 0, 0, 0, 1, "01234567812342", "14 numeric digits"),
    row(2, "GTIN of Contained Trade Items", "Content", 1, 0, 0, 0, 1, "01234567812342", "14 numeric digits"),
    row(10, "Batch or Lot Number", "Batch or Lot Number", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"),
    row(11, "Production Date (YYMMDD)", "Production Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"),
    row(12, "Due Date (YYMMDD)", "Due Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"),
    row(13, "Packaging Date (YYMMDD)", "Packaging Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"),
    row(15, "Best Before Date (YYMMDD)", "Best Before Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"),
    row(17, "Expiration Date (YYMMDD)", "Expiration Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"),
    row(20, "Product Variant", "Product Variant", 1, 0, 0, 0, 0, "12", "2 numeric digits"),
    row(21, "Serial Number", "Serial Number", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"),
    row(22, "Secondary Data Fields (Quantity, Date, Batch)", "Quantity/Date/Batch", 0, 0, 0, 0, 0, "2209953C0013", "1..29 alphanumeric characters"),
    row(240, "Additional Product Identification Assigned by the Manufacturer", "Additional Product ID", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"),
    row(241, "Customer Part Number", "Customer Part Number", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"),
    row(242, "Made-to-Order Variation Number", "Variation Number", 0, 0, 0, 0, 0, "123456", "1..6 numeric digits"),
    row(250, "Secondary Serial Number", "Secondary Serial Number", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"),
    row(251, "Reference to Source Entity", "Reference to Source", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"),
    row(253, "Global Document Type Identifier (GDTI)", "GDTI", 0, 0, 0, 0, 1, "1234567890128123", "13..30 numeric digits"),
    row(254, "GLN Extension Component", "GLN Extension", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"),
    row(30, "Variable Count", "Variable Count", 0, 0, 0, 0, 0, "12345678", "1..8 numeric digits"),
    row(310, "Net Weight (Kg)", "Net Weight (Kg)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(311, "Length or First Dimension (Metres)", "Length (Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(312, "Width, Diameter or Second Dimension (Metres)", "Width (Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(313, "Depth, Thickness, Height or Third Dimension (Metres)", "Depth (Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(314, "Area (Square Metres)", "Area (Square Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(315, "Net Volume (Litres)", "Net Volume (Litres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(316, "Net Volume (Cubic Metres)", "Net Volume (Cubic Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(320, "Net Weight (Pounds)", "Net Weight (Pounds)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(321, "Length or First Dimension (Inches)", "Length (Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(322, "Length or First Dimension (Feet)", "Length (Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(323, "Length or First Dimension (Yards)", "Length (Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(324, "Width, Diameter or Second Dimension (Inches)", "Width (Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(325, "Width, Diameter or Second Dimension (Feet)", "Width (Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(326, "Width, Diameter or Second Dimension (Yards)", "Width (Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(327, "Depth, Thickness, Height or Third Dimension (Inches)", "Depth (Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(328, "Depth, Thickness, Height or Third Dimension (Feet)", "Depth (Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(329, "Depth, Thickness, Height or Third Dimension (Yards)", "Depth (Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(330, "Logistic Weight (Kg)", "Weight (Log) (Kg)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(331, "Length or First Dimension, Logistics (Metres)", "Length (Log)(Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(332, "Width, Diameter or Second Dimension, Logistics (Metres)", "Width (Log)(Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(333, "Depth, Thickness, Height or Third Dimension, Logistics (Metres)", "Depth (Log)(Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(334, "Area, Logistics (Square Metres)", "Area (Log)(Square Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(335, "Logistic Volume (Litres)", "Volume (Log)(Litres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(336, "Logistic Volume (Cubic Metres)", "Volume (Log)(Cubic Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(337, "Kilograms Per Square Metre", "Kilograms Per Square Metre", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(340, "Logistic Weight (Pounds)", "Weight (Log) (Pounds)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(341, "Length or First Dimension, Logistics (Inches)", "Length (Log)(Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(342, "Length or First Dimension, Logistics (Feet)", "Length (Log)(Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(343, "Length or First Dimension, Logistics (Yards)", "Length (Log)(Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(344, "Width, Diameter or Second Dimension, Logistics (Inches)", "Width (Log)(Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(345, "Width, Diameter or Second Dimension, Logistics (Feet)", "Width (Log)(Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(346, "Width, Diameter or Second Dimension, Logistics (Yards)", "Width (Log)(Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(347, "Depth, Thickness, Height or Third Dimension, Logistics (Inches)", "Depth (Log)(Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(348, "Depth, Thickness, Height or Third Dimension, Logistics (Feet)", "Depth (Log)(Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(349, "Depth, Thickness, Height or Third Dimension, Logistics (Yards)", "Depth (Log)(Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(350, "Area (Square Inches)", "Area (Square Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(351, "Area (Square Feet)", "Area (Square Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(352, "Area (Square Yards)", "Area (Square Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(353, "Area, Logistics (Square Inches)", "Area (Log)(Square Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(354, "Area, Logistics (Square Feet)", "Area (Log)(Square Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(355, "Area, Logistics (Square Yards)", "Area (Log)(Square Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(356, "Net Weight (Troy Ounces)", "Net Weight (Troy Ounces)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(357, "Net Weight or Volume (Ounces)", "Net Weight (Ounces)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(360, "Net Volume (Quarts)", "Net Volume (Quarts)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(361, "Net Volume (Gallons U.S.)", "Net Volume (Gallons)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(362, "Logistic Volume (Quarts)", "Volume (Log) (Quarts)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(363, "Logistic Volume (Gallons U.S.)", "Volume (Log) (Gallons)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(364, "Net Volume (Cubic Inches)", "Net Volume (Cubic Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(365, "Net Volume (Cubic Feet)", "Net Volume (Cubic Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(366, "Net Volume (Cubic Yards)", "Net Volume (Cubic Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(367, "Logistic Volume (Cubic Inches)", "Volume (Log) (Cubic Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(368, "Logistic Volume (Cubic Feet)", "Volume (Log) (Cubic Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(369, "Logistic Volume (Cubic Yards)", "Volume (Log)(Cubic Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"),
    row(37, "Count of Trade Items Contained in a Logistic Unit", "Item Contained", 0, 0, 0, 0, 0, "1", "1..8 numeric digits"),
    row(390, "Amount Payable (Single Monetary Area)", "Amount Payable", 0, 0, 1, 2, 0, "123456", "1..15 numeric digits"),
    row(391, "Amount Payable with ISO Currency Code", "Amount Payable", 0, 0, 1, 2, 0, "123456", "4..18 numeric digits"),
    row(392, "Amount Payable for a Variable Measure Trade Item (Single Monetary Area)", "Amount Payable", 0, 0, 1, 2, 0, "123456", "1..15 numeric digits"),
    row(393, "Amount Payable for a Variable Measure Trade Item with ISO Currency Code", "Amount Payable", 0, 0, 1, 2, 0, "123456", "4..18 numeric digits"),
    row(400, "Customer's Purchase Order Number", "Purchase Order", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"),
    row(401, "Consignment Number", "Consignment Number", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"),
    row(402, "Shipment Identification Number", "Shipment ID Number", 1, 1, 0, 0, 1, "12345678901234560", "17 numeric digits"),
    row(403, "Routing Code", "Routing Code", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"),
    row(410, "Ship To - Deliver To Global Location Number", "Ship/Deliver Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"),
    row(411, "Bill To - Invoice To Global Location Number", "Bill/Invoice Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"),
    row(412, "Purchased From Global Location Number", "Purchase Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"),
    row(413, "Ship For - Deliver For - Forward To Global Location Number", "Ship/Deliver/Forward Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"),
    row(414, "Identification of a Physical Location - Global Location Number", "Physical Location ID", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"),
    row(415, "Global Location Number of the Invoicing Party", "Invoicing Party Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"),
    row(420, "Ship To - Deliver To Postal Code Within a Single Postal Authority", "Ship/Deliver SPA", 0, 0, 0, 0, 0, "0123456789012", "1..20 alphanumeric characters"),
    row(421, "Ship To - Deliver To Postal Code with ISO Country Code", "Ship/Deliver MPA", 0, 0, 0, 0, 0, "012345678901", "4..12 alphanumeric characters"),
    row(422, "Country of Origin of a Trade Item", "Country of Origin", 1, 1, 0, 0, 0, "123", "3 numeric digits"),
    row(423, "Country of Initial Processing", "Initial Processing Country", 0, 0, 0, 0, 0, "123456", "3..15 numeric digits"),
    row(424, "Country of Processing", "Country of Processing", 1, 1, 0, 0, 0, "123", "3 numeric digits"),
    row(425, "Country of Disassembly", "Country of Disassembly", 1, 1, 0, 0, 0, "123", "3 numeric digits"),
    row(426, "Country Covering Full Process Chain", "Full Process Country", 1, 1, 0, 0, 0, "123", "3 numeric digits"),
    row(7001, "NATO Stock Number (NSN)", "Nato Stock Number", 1, 1, 0, 0, 0, "1234567890123", "13 numeric digits"),
    row(7002, "UN/ECE Meat Carcasses and Cuts Classification", "Meat Carcasses and Cuts", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"),
    row(7003, "Expiration Date and Time", "Expiration Date and Time", 1, 1, 0, 0, 0, "1234567890", "10 numeric digits"),
    row(7030, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7031, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7032, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7033, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7034, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7035, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7036, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7037, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7038, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(7039, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"),
    row(8001, "Roll Products (Width, Length, Core Diameter, Direction, Splices)", "Roll Products", 1, 1, 0, 0, 0, "01234567890123", "14 numeric digits"),
    row(8002, "Electronic Serial Number for Cellular Mobile Telephones", "ESN for Cell Phone", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"),
    row(8003, "Global Returnable Asset Identifier (GRAI)", "GRAI", 0, 0, 0, 0, 1, "12345678901238ABC", "14..30 alphanumeric characters"),
    row(8004, "Global Individual Asset Identifier (GIAI)", "GIAI", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(8005, "Price Per Unit of Measure", "Price Per Unit of Measure", 1, 1, 0, 0, 0, "123456", "6 numeric digits"),
    row(8006, "Identification of the Components of a Trade Item (GCTIN)", "GCTIN", 1, 1, 0, 0, 0, "123456789012345678", "18 numeric digits"),
    row(8007, "International Bank Account Number (IBAN)", "IBAN", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(8008, "Date and Time of Production", "Production Date/Time", 0, 0, 0, 0, 0, "123456789012", "8..12 numeric digits"),
    row(8018, "Global Service Relation Number (GSRN)", "GSRN", 1, 1, 0, 0, 1, "123456789012345675", "18 numeric digits"),
    row(8020, "Payment Slip Reference Number", "Reference Number", 0, 0, 0, 0, 0, "123456ABC", "1..25 alphanumeric characters"),
    row(8100, "GS1-128 Coupon Extended Code", "Coupon Extended Code", 1, 1, 0, 0, 0, "123456", "6 numeric digits"),
    row(8101, "GS1-128 Coupon Extended Code", "Coupon Extended Code", 1, 1, 0, 0, 0, "1234567890", "10 numeric digits"),
    row(8102, "GS1-128 Coupon Extended Code", "Coupon Extended Code", 1, 1, 0, 0, 0, "12", "2 numeric digits"),
    row(90, "Information Mutually Agreed Between Trading Partners", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(91, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(92, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(93, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(94, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(95, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(96, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(97, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(98, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
    row(99, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"),
};
// clang-format on

const int theAIDefCount = int(std::size(theAIDefTable));

// The number is compared as an int, so leading zeros do not count: "00" is looked up as 0 and "01"
// as 1. Identifiers with a decimal point are listed without their last digit, the one that gives
// the decimal places. For 3103, a net weight with three decimals, the caller has to ask for 310;
// asking for 3103 finds nothing. The same holds for the amounts 390 to 393.
const tagAIDEF* FindAIDef(int ai)
{
    // The search has to go line by line, because the table is not in numeric order: 30 comes after
    // 254, 37 after 369, and 90 to 99 after 8102. A binary search would miss entries. The first
    // match wins, so a second line with the same number would never be found. The result points
    // into the table itself, not to a copy.
    for (const tagAIDEF& def : theAIDefTable)
        if (def.AI == ai)
            return &def;
    // A number that has no line, such as 14, ends here. Callers must test for null before they
    // read a member; NeedsSeparatorAfter is the one function here that takes the null as it comes.
    return nullptr;
}

// Data of varying length has no end that a reader could work out, so unless something marks it,
// the next identifier would be read as part of it. Data of fixed length ends by its count, yet
// some fixed-length identifiers, such as 402, 422 and 8005, are flagged in the table to have the
// separator all the same. The answer concerns the identifier alone: whether anything follows it in
// the symbol is for the caller to consider.
bool NeedsSeparatorAfter(const tagAIDEF* row)
{
    // The null test must stay first, since the other two read through the pointer. An unknown
    // identifier counts as one of varying length and gets the separator. Traced through: null
    // gives true at once; 10 gives true because its FixedLength is 0; 402 is fixed but has
    // Fnc1After set, so true; 410 is fixed with Fnc1After 0, so false. The only false result is
    // thus a known, fixed-length identifier without the flag, such as 1, 11 or 310.
    return !row || !row->FixedLength || row->Fnc1After;
}
