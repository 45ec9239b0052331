#pragma once
// OpenSSL's curve serves the tests' reference only, which the browser build leaves out.

struct ec_group_st;
struct ec_point_st;
using EC_GROUP = ec_group_st;
using EC_POINT = ec_point_st;
void EC_GROUP_free(EC_GROUP* group);
void EC_POINT_free(EC_POINT* point);
