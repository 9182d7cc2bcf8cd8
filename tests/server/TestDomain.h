/*
 * The constructor assigns a new object to each of eight global domain pointers. The destructor
 * deletes each one and sets it back to null, so one instance per test gives that test fresh, empty
 * lists.
 */
#pragma once

// Creates the process-wide domain objects for a test and frees them again.

#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"

#include <memory>

class TTestDomain
{
public:
    TTestDomain()
    {
        Customer = new TCustomer;
        Info = new TInfo;
        Canteens = new TCanteens;
        Meals = new TMeals;
        FoodMenu = new TFoodMenu(nullptr);
        Orders = new TOrders;
        Transactions = new TTransactions;
        Survey = new TSurvey;
    }
    ~TTestDomain()
    {
        delete Customer;
        Customer = nullptr;
        delete Info;
        Info = nullptr;
        delete Canteens;
        Canteens = nullptr;
        delete Meals;
        Meals = nullptr;
        delete FoodMenu;
        FoodMenu = nullptr;
        delete Orders;
        Orders = nullptr;
        delete Transactions;
        Transactions = nullptr;
        delete Survey;
        Survey = nullptr;
    }
    // Copying is disabled because two instances would delete the same global objects twice.
    TTestDomain(const TTestDomain &) = delete;
    TTestDomain &operator=(const TTestDomain &) = delete;
};
