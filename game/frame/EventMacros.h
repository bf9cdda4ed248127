#pragma once
// Declaring an event once. A hub lists its events as X(Type, member, raise method, parameters),
// the parameters as type, name pairs (up to five):
//
//   #define MY_EVENTS(X) X(AddCoin, OnAddCoinAction, AddCoinAction, StoneType, stoneType, int, value)
//
// TW_EVENT_DECLARE makes `using AddCoin = Event<StoneType, int>;`, `static AddCoin OnAddCoinAction;`
// and `static void AddCoinAction(StoneType stoneType, int value)` inside the class, the raise
// written inline so that raising costs no call of its own;
// TW_EVENT_DEFINE(Class, ...) defines the member, named after its raise method.

#define TW_EV_CAT_(a, b) a##b
#define TW_EV_CAT(a, b) TW_EV_CAT_(a, b)
#define TW_EV_COUNT_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, n, ...) n
#define TW_EV_COUNT(...) TW_EV_COUNT_(__VA_OPT__(__VA_ARGS__, ) 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)

#define TW_EV_TYPES_0()
#define TW_EV_TYPES_2(t1, n1) t1
#define TW_EV_TYPES_4(t1, n1, t2, n2) t1, t2
#define TW_EV_TYPES_6(t1, n1, t2, n2, t3, n3) t1, t2, t3
#define TW_EV_TYPES_8(t1, n1, t2, n2, t3, n3, t4, n4) t1, t2, t3, t4
#define TW_EV_TYPES_10(t1, n1, t2, n2, t3, n3, t4, n4, t5, n5) t1, t2, t3, t4, t5

#define TW_EV_PARAMS_0()
#define TW_EV_PARAMS_2(t1, n1) t1 n1
#define TW_EV_PARAMS_4(t1, n1, t2, n2) t1 n1, t2 n2
#define TW_EV_PARAMS_6(t1, n1, t2, n2, t3, n3) t1 n1, t2 n2, t3 n3
#define TW_EV_PARAMS_8(t1, n1, t2, n2, t3, n3, t4, n4) t1 n1, t2 n2, t3 n3, t4 n4
#define TW_EV_PARAMS_10(t1, n1, t2, n2, t3, n3, t4, n4, t5, n5) t1 n1, t2 n2, t3 n3, t4 n4, t5 n5

#define TW_EV_ARGS_0()
#define TW_EV_ARGS_2(t1, n1) n1
#define TW_EV_ARGS_4(t1, n1, t2, n2) n1, n2
#define TW_EV_ARGS_6(t1, n1, t2, n2, t3, n3) n1, n2, n3
#define TW_EV_ARGS_8(t1, n1, t2, n2, t3, n3, t4, n4) n1, n2, n3, n4
#define TW_EV_ARGS_10(t1, n1, t2, n2, t3, n3, t4, n4, t5, n5) n1, n2, n3, n4, n5

#define TW_EV_TYPES(...) TW_EV_CAT(TW_EV_TYPES_, TW_EV_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define TW_EV_PARAMS(...) TW_EV_CAT(TW_EV_PARAMS_, TW_EV_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define TW_EV_ARGS(...) TW_EV_CAT(TW_EV_ARGS_, TW_EV_COUNT(__VA_ARGS__))(__VA_ARGS__)

#define TW_EVENT_DECLARE(Type, Member, RaiseMethod, ...) \
  using Type = Event<TW_EV_TYPES(__VA_ARGS__)>;          \
  static Type Member;                                    \
  static void RaiseMethod(TW_EV_PARAMS(__VA_ARGS__)) { Member.Raise(TW_EV_ARGS(__VA_ARGS__)); }

#define TW_EVENT_DEFINE(Class, Type, Member, RaiseMethod, ...) constinit Class::Type Class::Member{#RaiseMethod};
